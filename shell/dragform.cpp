/*
 * Lets a frameless top-level window be moved and resized with the mouse, handing each drag to the
 * platform when it accepts it and doing the work by hand otherwise. WindowDrag is fed mouse events
 * by the widget that stands for the title bar and steps through Idle, Pressed and ByHand.
 * EdgeResizer filters both the widget and its QWindow: the widget's Show and WinIdChange events
 * rebind it to the current QWindow, whose mouse events then start, carry out and end a resize or
 * set the edge cursor.
 */
#include "shell/dragform.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace shell {

void WindowDrag::MousePress(const QMouseEvent& event) {
    if (event.button() != Qt::LeftButton) return;
    state_ = State::Pressed;
    press_global_ = event.globalPosition().toPoint();
    // With the window at (100, 50) and a press at (130, 60), the offset is (30, 10); a later
    // pointer at (200, 90) puts the window at (170, 80).
    grab_offset_ = press_global_ - window_->pos();
}

void WindowDrag::MouseMove(const QMouseEvent& event) {
    if (state_ == State::Idle) return;
    if (!(event.buttons() & Qt::LeftButton)) {  // the release went elsewhere
        state_ = State::Idle;
        return;
    }
    const QPoint global = event.globalPosition().toPoint();
    if (state_ == State::Pressed) {
        // A move reported at the very press point starts nothing.
        if (global == press_global_) return;
        QWindow* handle = window_->windowHandle();
        if (handle != nullptr && handle->startSystemMove()) {
            state_ = State::Idle;  // the platform moves the window from here on
            return;
        }
        state_ = State::ByHand;
    }
    window_->move(global - grab_offset_);
}

void WindowDrag::MouseRelease(const QMouseEvent& event) {
    if (event.button() == Qt::LeftButton) state_ = State::Idle;
}

EdgeResizer::EdgeResizer(QWidget* window, int margin)
    : QObject(window), window_(window), margin_(margin) {
    // The platform window may not exist yet; it does by the time the window is shown.
    window_->installEventFilter(this);
    Attach();
}

Qt::Edges EdgeResizer::EdgesAt(QPoint pos) const {
    Qt::Edges edges;
    if (!window_->rect().contains(pos)) return edges;
    if (pos.x() < margin_) edges |= Qt::LeftEdge;
    // With width 300 and margin 4, x from 296 to 299 is the right edge and x from 0 to 3 the left.
    if (pos.x() >= window_->width() - margin_) edges |= Qt::RightEdge;
    if (pos.y() < margin_) edges |= Qt::TopEdge;
    if (pos.y() >= window_->height() - margin_) edges |= Qt::BottomEdge;
    return edges;
}

void EdgeResizer::Attach() {
    QWindow* handle = window_->windowHandle();
    // A new QWindow replaces the old one in the watch, so events are never filtered twice.
    if (handle == nullptr || handle == handle_) return;
    if (handle_ != nullptr) handle_->removeEventFilter(this);
    handle_ = handle;
    handle_->installEventFilter(this);
}

bool EdgeResizer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange) Attach();
        return false;
    }
    if (watched != handle_) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // A double click in the margin counts as a press, so it too starts a resize instead of
            // reaching a child widget.
            return Press(static_cast<const QMouseEvent&>(*event));
        case QEvent::MouseMove:
            return Move(static_cast<const QMouseEvent&>(*event));
        case QEvent::MouseButtonRelease:
            return Release(static_cast<const QMouseEvent&>(*event));
        case QEvent::Leave:
            // Leaving drops the edge cursor, except during a hand resize, where the pointer may
            // run outside the window.
            if (!resizing_) ShowCursorFor({});
            return false;
        default:
            return false;
    }
}

bool EdgeResizer::Press(const QMouseEvent& event) {
    // Other buttons are swallowed while a hand resize runs and passed on otherwise.
    if (event.button() != Qt::LeftButton) return resizing_;
    const Qt::Edges edges = EdgesAt(event.position().toPoint());
    if (!edges) return false;
    resizing_ = false;
    // When the platform takes the resize, no hand resize starts, yet the press is still consumed.
    if (handle_->startSystemResize(edges)) return true;
    resizing_ = true;
    edges_ = edges;
    press_global_ = event.globalPosition().toPoint();
    start_geometry_ = window_->geometry();
    return true;
}

bool EdgeResizer::Move(const QMouseEvent& event) {
    if (resizing_) {
        if (event.buttons() & Qt::LeftButton) {
            ResizeByHand(event.globalPosition().toPoint());
            return true;
        }
        resizing_ = false;  // the release went elsewhere
    }
    // The cursor follows the edges only while no button is held, so a drag from inside across the
    // margin leaves it alone.
    if (event.buttons() == Qt::NoButton) ShowCursorFor(EdgesAt(event.position().toPoint()));
    return false;
}

bool EdgeResizer::Release(const QMouseEvent& event) {
    if (!resizing_ || event.button() != Qt::LeftButton) return false;
    resizing_ = false;
    ShowCursorFor(EdgesAt(event.position().toPoint()));
    return true;
}

void EdgeResizer::ShowCursorFor(Qt::Edges edges) {
    // The window's own cursor, saved at the first edge cursor, is put back, or unset when it had
    // none.
    if (!edges) {
        if (!cursor_shown_) return;
        cursor_shown_ = false;
        if (had_cursor_) {
            window_->setCursor(own_cursor_);
        } else {
            window_->unsetCursor();
        }
        return;
    }
    if (!cursor_shown_) {
        cursor_shown_ = true;
        had_cursor_ = window_->testAttribute(Qt::WA_SetCursor);
        own_cursor_ = window_->cursor();
    }
    Qt::CursorShape shape = Qt::SizeVerCursor;
    if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge)) {
        shape = Qt::SizeFDiagCursor;
    } else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge)) {
        shape = Qt::SizeBDiagCursor;
    } else if (edges & (Qt::LeftEdge | Qt::RightEdge)) {
        shape = Qt::SizeHorCursor;
    }
    window_->setCursor(shape);
}

void EdgeResizer::ResizeByHand(QPoint global) {
    const QPoint delta = global - press_global_;
    // The floor keeps the window at least two margins plus one pixel each way.
    const QSize least = window_->minimumSize().expandedTo(QSize(2 * margin_ + 1, 2 * margin_ + 1));
    const QSize most = window_->maximumSize();
    QRect g = start_geometry_;
    if (edges_ & Qt::LeftEdge) {
        // The right edge stays put: width 400 at left 100 (right 499), dragged by delta.x 50,
        // gives width 350 and left 499 + 1 - 350 = 150.
        g.setLeft(start_geometry_.right() + 1 -
                  qBound(least.width(), start_geometry_.width() - delta.x(), most.width()));
    } else if (edges_ & Qt::RightEdge) {
        g.setWidth(qBound(least.width(), start_geometry_.width() + delta.x(), most.width()));
    }
    if (edges_ & Qt::TopEdge) {
        g.setTop(start_geometry_.bottom() + 1 -
                 qBound(least.height(), start_geometry_.height() - delta.y(), most.height()));
    } else if (edges_ & Qt::BottomEdge) {
        g.setHeight(qBound(least.height(), start_geometry_.height() + delta.y(), most.height()));
    }
    window_->setGeometry(g);
}

}  // namespace shell
