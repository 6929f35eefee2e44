#include "surfaceview.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QPainter>
#include <QWindow>
#include <cmath>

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

// The hit is the surface pixel painted on the device pixel under the pointer, at any scale:
// the position of that device pixel's centre, which is where the painter samples the surface,
// and where a boundary runs through the centre (150% and 125% have such places) the pixel
// before it, as the painter takes.
// Qt 6.4 gives a widget its mouse and drop positions rounded to whole logical pixels (its window
// maps them through QPoint), so at 150% or 200% the last device pixels of a cell would hit the
// next one; the window's own position keeps the fraction, and differs from the widget's by the
// widget's place in the window, whole pixels.
QPointF SurfaceView::ToSurface(QPointF widgetPos, QPointF windowPos) const {
    const QPointF offset = QPointF(widgetPos.toPoint()) - QPointF(windowPos.toPoint());
    const qreal scale = devicePixelRatioF();
    // In device pixels. Boundaries lie at least 1/4 from a centre when not on it; a position
    // converted to logical pixels and back may come out a hair below its device pixel.
    constexpr qreal kBeforeTheCentre = 1.0 / 64, kRoundingSlack = 1.0 / 1024;
    auto centre = [scale](qreal v) {
        return (std::floor(v * scale + kRoundingSlack) + 0.5 - kBeforeTheCentre) / scale;
    };
    return QPointF(centre(windowPos.x()), centre(windowPos.y())) + offset -
           QPointF(border_, border_);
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
    const QPointF p = ToSurface(e->position(), e->scenePosition());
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
                  ToSurface(e->position(), e->scenePosition()));
}

void SurfaceView::mouseReleaseEvent(QMouseEvent* e) {
    if (refused_ & e->button()) {
        refused_ &= ~e->button();
        return;
    }
    if (MouseUp && (e->button() & kHandledButtons))
        MouseUp(e->button(), e->modifiers(), ToSurface(e->position(), e->scenePosition()));
}

// Entering is answered as the first move over the view. A drop event carries no window
// position, so the window's drops are watched from here on (ToSurface).
void SurfaceView::dragEnterEvent(QDragEnterEvent* e) {
    if (QWindow* w = window()->windowHandle()) w->installEventFilter(this);
    windowDrop_.reset();
    dragMoveEvent(e);
}

bool SurfaceView::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Drop) windowDrop_ = static_cast<QDropEvent*>(e)->position();
    return QWidget::eventFilter(watched, e);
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
    // The window's drop, if this is it: the window passed it on at the same whole pixel.
    QPointF windowPos = mapTo(window(), e->position());
    if (windowDrop_ && mapFrom(window(), windowDrop_->toPoint()) == e->position().toPoint())
        windowPos = *windowDrop_;
    windowDrop_.reset();
    const QPointF p = ToSurface(e->position(), windowPos);
    DragDrop(e->mimeData(), p.x(), p.y());
}

}  // namespace app
