#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "editor/surface.h"

class QMimeData;

namespace app {

// Shows a surface at its own size, optionally inside a one-pixel frame, and passes the mouse on
// in the surface's pixels. Presses on the frame and of buttons other than left, right and
// middle are not passed on; a drag begun on the surface is followed wherever it goes.
class SurfaceView : public QWidget {
    Q_OBJECT
  public:
    // buttons: the button pressed or released, or for a move the buttons held that the handlers
    // heard the press of; at: the pointer in surface pixels.
    using MouseHandler =
        std::function<void(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPointF at)>;

    SurfaceView(editor::Surface& surface, int border, QWidget* parent = nullptr);

    editor::Surface& surface() { return surface_; }
    int border() const { return border_; }

    MouseHandler MouseDown, MouseMove, MouseUp;
    // Drags from other programs or from this one: DragOver answers whether the data may be
    // dropped here (with DropAction); DragDrop receives it at a surface position.
    std::function<bool(const QMimeData*)> DragOver;
    std::function<void(const QMimeData*, double x, double y)> DragDrop;
    // Files from other programs are copied; a drag of a control within the window moves it.
    Qt::DropAction DropAction = Qt::CopyAction;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    // The surface position drawn under an event at widgetPos (as the widget was given it) and
    // windowPos (the same place in the window, as the window was given it).
    QPointF ToSurface(QPointF widgetPos, QPointF windowPos) const;
    bool OnSurface(QPointF p) const {
        return p.x() >= 0 && p.y() >= 0 && p.x() < surface_.Width() && p.y() < surface_.Height();
    }
    // Schedules the repaint of what changed since the last call.
    void ShowChanges();

    editor::Surface& surface_;
    int border_;
    Qt::MouseButtons refused_;           // pressed where or as the handlers must not hear of it
    std::optional<QPointF> windowDrop_;  // the last drop on the window, where the window saw it
};

}  // namespace app
