#pragma once

#include <Qt>

// Which mouse buttons and modifier keys the handlers know, and the numeric masks in which the
// edit view's tools take them (editor/tools.h). Everything else works with Qt's own values.
namespace app {

// Other buttons (back, forward and the like) do nothing anywhere in the window.
inline constexpr Qt::MouseButtons kHandledButtons =
    Qt::LeftButton | Qt::RightButton | Qt::MiddleButton;
// The modifiers a key or pointer rule looks at; Meta and the keypad flag are never part of it.
inline constexpr Qt::KeyboardModifiers kShiftKeys =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

// Buttons as the tools take them: 1 left, 2 right, 4 middle.
inline int ButtonMask(Qt::MouseButtons buttons) {
    return (buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0) |
           (buttons & Qt::MiddleButton ? 4 : 0);
}

// Modifiers as the tools take them: 1 Shift, 2 Ctrl, 4 Alt.
inline int ShiftMask(Qt::KeyboardModifiers mods) {
    return (mods & Qt::ShiftModifier ? 1 : 0) | (mods & Qt::ControlModifier ? 2 : 0) |
           (mods & Qt::AltModifier ? 4 : 0);
}

}  // namespace app
