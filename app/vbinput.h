#pragma once

#include <QMouseEvent>

// Mouse buttons and modifiers as the handlers receive them: buttons as a mask (1 left, 2 right,
// 4 middle), modifiers as a mask (1 Shift, 2 Ctrl, 4 Alt).
namespace app {

inline int ButtonMask(Qt::MouseButtons buttons) {
    return (buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0) |
           (buttons & Qt::MiddleButton ? 4 : 0);
}

inline int ShiftMask(Qt::KeyboardModifiers mods) {
    return (mods & Qt::ShiftModifier ? 1 : 0) | (mods & Qt::ControlModifier ? 2 : 0) |
           (mods & Qt::AltModifier ? 4 : 0);
}

// The button of a press or release; the buttons held for a move.
inline int PressButton(const QMouseEvent* e) {
    return ButtonMask(e->button());
}
inline int HeldButtons(const QMouseEvent* e) {
    return ButtonMask(e->buttons());
}

}  // namespace app
