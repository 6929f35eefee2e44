#pragma once

#include <QLabel>
#include <QMouseEvent>
#include <functional>

#include "inputmasks.h"

namespace app {

// A picture that acts as a button: it reports moves, releases and clicks (a press and release of
// the left button over it). A screen reader sees a button named by its accessible name, whose
// action is a click.
class ImageButton : public QLabel {
    Q_OBJECT
  public:
    explicit ImageButton(QWidget* parent = nullptr) : QLabel(parent) {
        setMouseTracking(true);
        setFocusPolicy(Qt::NoFocus);
        setAlignment(Qt::AlignCenter);
    }

    std::function<void(const QMouseEvent&)> MouseMove, MouseUp;
    std::function<void()> Click;
    // For a button that stands for a choice (a tool): whether it is the one chosen now. A screen
    // reader then sees a checkable button.
    std::function<bool()> Checked;
    // Called with the button's parent after every release, since a release may have chosen
    // another tool: how a screen reader hears of it (set by InstallAccessibility, accessible.h).
    static inline void (*AfterRelease)(QWidget* parent) = nullptr;

  protected:
    // Taken, so that the title strip under the button does not start a window drag.
    void mousePressEvent(QMouseEvent*) override {}
    void mouseMoveEvent(QMouseEvent* e) override {
        if (MouseMove) MouseMove(*e);
    }
    // Only the left, right and middle buttons exist for the handlers; the others do nothing.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (MouseUp && (e->button() & kHandledButtons)) MouseUp(*e);
        if (Click && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            Click();
        if (AfterRelease) AfterRelease(parentWidget());
    }
};

}  // namespace app
