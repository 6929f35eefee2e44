#pragma once

#include <QCursor>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

class QMouseEvent;
class QWidget;
class QWindow;

namespace shell {

// Moves a frameless top-level window when it is dragged by a part that stands for its title bar.
// The widget that is dragged feeds its mouse events in. The platform's own move starts at the
// first move with the left button held, not at the press, so that a click stays a click. Where
// the platform cannot move the window (startSystemMove fails) the window follows the pointer by
// hand until the button is released.
class WindowDrag {
  public:
    // `window` is the top-level widget to move.
    explicit WindowDrag(QWidget* window) : window_(window) {}

    void MousePress(const QMouseEvent& event);
    void MouseMove(const QMouseEvent& event);
    void MouseRelease(const QMouseEvent& event);

    // True while the window follows the pointer by hand.
    bool MovingByHand() const { return state_ == State::ByHand; }

  private:
    enum class State { Idle, Pressed, ByHand };

    QWidget* window_;
    State state_ = State::Idle;
    QPoint press_global_;
    QPoint grab_offset_;  // pointer minus window position at the press
};

// Gives a frameless top-level window a sizing frame: a press within `margin` pixels of an edge
// starts the platform's resize of that edge (or corner), and hovering there shows the matching
// resize cursor. Where the platform cannot resize (startSystemResize fails) the window is resized
// by hand while the button is held, never below its minimum size.
//
// It watches the window's QWindow, so it sees the pointer over child widgets too, and presses it
// uses never reach them. Owned by the window.
class EdgeResizer : public QObject {
  public:
    explicit EdgeResizer(QWidget* window, int margin = 4);

    // The edges within the margin of `pos` (window coordinates); none when inside.
    Qt::Edges EdgesAt(QPoint pos) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Attach();
    bool Press(const QMouseEvent& event);
    bool Move(const QMouseEvent& event);
    bool Release(const QMouseEvent& event);
    void ShowCursorFor(Qt::Edges edges);
    void ResizeByHand(QPoint global);

    QWidget* window_;
    QPointer<QWindow> handle_;
    int margin_;
    bool cursor_shown_ = false;
    bool had_cursor_ = false;  // the window's own cursor, put back when the pointer leaves an edge
    QCursor own_cursor_;
    bool resizing_ = false;
    Qt::Edges edges_;
    QPoint press_global_;
    QRect start_geometry_;
};

}  // namespace shell
