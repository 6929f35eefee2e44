#include "surfaceview.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QPainter>

#include "inputmasks.h"

namespace app {

namespace {
constexpr QRgb kFrameColor = qRgb(100, 100, 100);
}  // namespace

SurfaceView::SurfaceView(editor::Surface& surface, int border, QWidget* parent)
    : QWidget(parent), surface_(surface), border_(border) {
    setFixedSize(surface.Width() + 2 * border, surface.Height() + 2 * border);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    surface_.SetRefreshListener([this] { ShowChanges(); });
    // A change nobody refreshed still shows once the handler that made it returns: the
    // repaint is queued behind it, so a whole stroke or repaint of the view is one update.
    surface_.SetChangeListener([this] {
        QMetaObject::invokeMethod(this, &SurfaceView::ShowChanges, Qt::QueuedConnection);
    });
    surface_.TakeDirty();  // the first paint shows everything
}

void SurfaceView::ShowChanges() {
    const QRect changed = surface_.TakeDirty();
    if (!changed.isEmpty()) update(changed.translated(border_, border_));
}

// Only what the event asks for is painted, each rectangle once: the frame where a rectangle
// reaches it, the surface's pixels 1:1 elsewhere. A change of a few pixels costs a few pixels.
void SurfaceView::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    const QRect inner(border_, border_, surface_.Width(), surface_.Height());
    for (const QRect& r : e->region()) {
        const QRect shown = r & inner;
        if (shown != r) {
            for (const QRect& f : QRegion(r).subtracted(inner)) p.fillRect(f, QColor(kFrameColor));
        }
        if (!shown.isEmpty())
            p.drawImage(shown.topLeft(), surface_.Pixels(), shown.translated(-border_, -border_));
    }
}

// The frame is not part of the view, and the handlers know only the left, right and middle
// buttons: a press anywhere else, or of another button, fires nothing, and neither do the moves
// and the release of that button that follow it.
void SurfaceView::mousePressEvent(QMouseEvent* e) {
    const QPointF p = ToSurface(e->position());
    if (!(e->button() & kHandledButtons) || !OnSurface(p)) {
        refused_ |= e->button();
        return;
    }
    refused_ &= ~e->button();
    if (MouseDown) MouseDown(e->button(), e->modifiers(), p);
}

void SurfaceView::mouseMoveEvent(QMouseEvent* e) {
    if (MouseMove)
        MouseMove(e->buttons() & kHandledButtons & ~refused_, e->modifiers(),
                  ToSurface(e->position()));
}

void SurfaceView::mouseReleaseEvent(QMouseEvent* e) {
    if (refused_ & e->button()) {
        refused_ &= ~e->button();
        return;
    }
    if (MouseUp && (e->button() & kHandledButtons))
        MouseUp(e->button(), e->modifiers(), ToSurface(e->position()));
}

// Entering is answered as the first move over the view.
void SurfaceView::dragEnterEvent(QDragEnterEvent* e) {
    dragMoveEvent(e);
}

void SurfaceView::dragMoveEvent(QDragMoveEvent* e) {
    if (DragOver && DragOver(e->mimeData()) && (e->possibleActions() & DropAction)) {
        e->setDropAction(DropAction);
        e->accept();
    } else {
        e->ignore();
    }
}

void SurfaceView::dropEvent(QDropEvent* e) {
    if (!DragDrop || !DragOver || !DragOver(e->mimeData())) {
        e->ignore();
        return;
    }
    e->setDropAction(DropAction);
    e->accept();
    const QPointF p = ToSurface(e->position());
    DragDrop(e->mimeData(), p.x(), p.y());
}

}  // namespace app
