#pragma once

#include <QLabel>
#include <QMouseEvent>
#include <functional>

#include "vbinput.h"

namespace app {

// A picture that acts as a button: it reports presses, releases, moves and clicks (a press and
// release of the left button over it).
class ImageButton : public QLabel {
    Q_OBJECT
  public:
    using MouseHandler = std::function<void(int button, int shift, double x, double y)>;

    explicit ImageButton(QWidget* parent = nullptr) : QLabel(parent) {
        setMouseTracking(true);
        setFocusPolicy(Qt::NoFocus);
        setAlignment(Qt::AlignCenter);
    }

    MouseHandler MouseDown, MouseMove, MouseUp;
    std::function<void()> Click;

  protected:
    // Only the left, right and middle buttons exist for the handlers; the others do nothing.
    void mousePressEvent(QMouseEvent* e) override {
        if (MouseDown && PressButton(e) != 0)
            MouseDown(PressButton(e), ShiftMask(e->modifiers()), e->position().x(),
                      e->position().y());
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (MouseMove)
            MouseMove(HeldButtons(e), ShiftMask(e->modifiers()), e->position().x(),
                      e->position().y());
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (MouseUp && PressButton(e) != 0)
            MouseUp(PressButton(e), ShiftMask(e->modifiers()), e->position().x(),
                    e->position().y());
        if (Click && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            Click();
    }
};

}  // namespace app
