// The cell a press hits is the cell drawn under the pointer, at every display scale. A pointer
// lands on device pixels; at 125, 150 and 200% (QT_SCALE_FACTOR) a device pixel is a fraction of
// a logical pixel, and cell boundaries may fall inside one. Input goes in through the platform's
// own path (the position an X server or compositor reports for a device pixel), and what is
// drawn is read from the window painted at its scale, so neither side is assumed.
//
// CTest runs these with the other widget tests and again at 100, 125, 150 and 200%, one process
// a scale (tests/app/CMakeLists.txt).
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QScreen>
#include <QWindow>
#include <cmath>
#include <optional>
#include <set>
#include <string>

#include "editor/editview.h"
#include "editor/transforms.h"
#include "editor/undo.h"
#include "window_fixture.h"

namespace {

using editor::ColorValue;
using editor::RGB;

// A colour of its own for every canvas pixel, so that each device pixel read back names the
// pixel drawn there. None is black (the pencil's colour), the grid's or the frame's.
constexpr int kStep = 6;
ColorValue PatternColour(int c, int r) {
    return RGB(40 + kStep * c, 40 + kStep * r, 200);
}
std::optional<QPoint> PatternPixel(QRgb shown) {
    const int c = (qRed(shown) - 40) / kStep, r = (qGreen(shown) - 40) / kStep;
    if (c < 0 || c > 31 || r < 0 || r > 31 || editor::ToQRgb(PatternColour(c, r)) != shown)
        return std::nullopt;
    return QPoint(c, r);
}

enum class Axis { Column, Row };  // along a row, across column boundaries; or down a column
const char* Name(Axis a) {
    return a == Axis::Column ? "x" : "y";
}

class HitTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        win = w->windowHandle();
        ASSERT_NE(win, nullptr);
        scale = win->devicePixelRatio();
        for (int r = 0; r < 32; ++r)
            for (int c = 0; c < 32; ++c) w->ed.picTarget.PSet(c, r, PatternColour(c, r));
        editor::RedrawEdit(w->ed);
        shot = Painted();
        ASSERT_EQ(shot.size(), (QSizeF(w->size()) * scale).toSize()) << "device pixels";
    }

    // The window as it paints itself at its scale, in device pixels. (The offscreen platform
    // reads its window store back at one pixel a logical pixel, so the window is asked to paint
    // itself into an image of its device pixels instead: the same painting, origin and scale.)
    QImage Painted() const {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Mouse input on device pixel d of the window, as the platform reports it: its top-left
    // corner in logical pixels, a fraction at most scales.
    void Mouse(QEvent::Type type, QPoint d, Qt::MouseButton b, Qt::MouseButtons held) {
        const QPointF at = QPointF(d) / scale;
        qt_handleMouseEvent(win, at, win->mapToGlobal(at), held, b, type, Qt::NoModifier, ++time);
    }
    void Click(QPoint d) {
        Mouse(QEvent::MouseButtonPress, d, Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, d, Qt::LeftButton, Qt::NoButton);
    }

    // The device pixels whose centres lie within 1.5 device pixels of a boundary at logical
    // position `at` of the window: the last ones before it, the first after it, and one it cuts.
    std::vector<int> AroundBoundary(double at) const {
        const double b = at * scale;
        std::vector<int> out;
        for (int d = int(std::floor(b)) - 2; d <= int(std::floor(b)) + 2; ++d)
            if (std::abs(d + 0.5 - b) < 1.5) out.push_back(d);
        return out;
    }
    // Device pixel d along the axis, at `across` (a device coordinate) on the other.
    static QPoint At(Axis a, int d, int across) {
        return a == Axis::Column ? QPoint(d, across) : QPoint(across, d);
    }
    // The device coordinate of the middle of logical position `at`.
    int Middle(double at) const { return int(std::floor(at * scale)); }

    // The one canvas pixel that differs from the pattern, if any; every other must match.
    std::optional<QPoint> ChangedPixel() const {
        std::optional<QPoint> changed;
        for (int r = 0; r < 32; ++r)
            for (int c = 0; c < 32; ++c)
                if (Pixel(c, r) != qint64(PatternColour(c, r))) {
                    EXPECT_FALSE(changed) << "more than one pixel changed";
                    changed = QPoint(c, r);
                }
        return changed;
    }

    QWindow* win = nullptr;
    double scale = 1;
    QImage shot;  // the window with the pattern, before any input
    int time = 0;
};

// Along a row of the edit view, across every column boundary (0 and 32 are the frame's), and
// down a column across every row boundary: each device pixel beside a boundary paints the cell
// the window shows there, or nothing where it shows the frame.
TEST_F(HitTest, APressPaintsTheCellDrawnUnderThePointer) {
    const QPoint origin = w->picEdit->mapTo(w.get(), QPoint(1, 1) * w->picEdit->border());
    const QRgb grid = editor::ToQRgb(editor::kGridColor);
    constexpr int kLine = 5;  // the row (or column) the presses go along
    for (const Axis axis : {Axis::Column, Axis::Row}) {
        const int start = axis == Axis::Column ? origin.x() : origin.y();
        const int across = Middle((axis == Axis::Column ? origin.y() : origin.x()) +
                                  editor::kCell * kLine + editor::kCell / 2.0);
        int clicks = 0;
        for (int boundary = 0; boundary <= 32; ++boundary) {
            std::set<int> cellsHit;
            for (const int d : AroundBoundary(start + editor::kCell * boundary)) {
                const QPoint device = At(axis, d, across);
                const QRgb shown = shot.pixel(device);
                // The grid line is the first row or column of the cell after it.
                std::optional<int> drawn;
                if (shown == grid) {
                    drawn = boundary;
                } else if (const std::optional<QPoint> p = PatternPixel(shown)) {
                    ASSERT_EQ(axis == Axis::Column ? p->y() : p->x(), kLine);
                    drawn = axis == Axis::Column ? p->x() : p->y();
                } else {
                    ASSERT_EQ(shown, qRgb(100, 100, 100))
                        << "neither a cell, the grid nor the frame at device " << d;
                }
                Click(device);
                ++clicks;
                const std::optional<QPoint> hit = ChangedPixel();
                const std::optional<int> hitCell =
                    hit ? std::optional<int>(axis == Axis::Column ? hit->x() : hit->y())
                        : std::nullopt;
                EXPECT_EQ(hitCell, drawn) << "at " << scale << "x, device " << Name(axis) << " "
                                          << d << " beside cell boundary " << boundary;
                if (hit) {
                    EXPECT_EQ(Pixel(hit->x(), hit->y()), qint64(RGB(0, 0, 0)));
                    cellsHit.insert(*hitCell);
                    w->ed.picTarget.PSet(hit->x(), hit->y(), PatternColour(hit->x(), hit->y()));
                }
                editor::ResetUndo(w->ed);
            }
            // Both sides of every boundary were pressed, where both lie in the view.
            const std::set<int> sides{boundary - 1, boundary};
            std::set<int> want;
            for (int c : sides)
                if (c >= 0 && c < 32) want.insert(c);
            EXPECT_EQ(cellsHit, want) << Name(axis) << " boundary " << boundary;
        }
        EXPECT_GE(clicks, 2 * 33);
    }
}

// The canvas drag takes the canvas pixel drawn under the pointer where it begins and where it is
// dropped: across every boundary of a row and of a column of the actual-size canvas, a drag that
// begins on one side records the pixel drawn there, and dropped on the other side it moves the
// image towards that side; dropped on the pixel it began on, it moves the image left.
TEST_F(HitTest, TheCanvasDragTakesThePixelsDrawnUnderThePointer) {
    const QPoint origin = w->picTarget->mapTo(w.get(), QPoint(0, 0));
    constexpr int kLine = 5;
    // The drag's data, from a drag begun through the window: a press elsewhere on the canvas,
    // then a move to the device pixel. The offscreen platform ends a drag at once, so the drop
    // is sent to the window as the platform sends one: at the window position, unrounded.
    const QPoint press = ((QPointF(origin) + QPointF(20.5, 20.5)) * scale).toPoint();
    auto begin = [&](QPoint device) -> std::unique_ptr<QMimeData> {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Mouse(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseMove, device, Qt::NoButton, Qt::LeftButton);
        auto copy = std::make_unique<QMimeData>();
        for (QDrag* d : w->picTarget->findChildren<QDrag*>())
            for (const QString& f : d->mimeData()->formats())
                copy->setData(f, d->mimeData()->data(f));
        Mouse(QEvent::MouseButtonRelease, device, Qt::LeftButton, Qt::NoButton);
        return copy;
    };
    auto drop = [&](QPoint device, const QMimeData* data) {
        const QPointF at = QPointF(device) / scale;
        QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, data, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(win, &enter);
        QDropEvent dropped(at, Qt::MoveAction, data, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(win, &dropped);
        return enter.isAccepted() && dropped.isAccepted();
    };
    auto redAfter = [&](QPoint from, QPoint to) {
        w->ed.picTarget.Cls();
        w->ed.picTarget.PSet(10, 10, RGB(255, 0, 0));
        const auto data = begin(from);
        EXPECT_TRUE(drop(to, data.get()));
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (Pixel(x, y) == qint64(RGB(255, 0, 0))) return QPoint(x, y);
        return QPoint(-1, -1);
    };
    for (const Axis axis : {Axis::Column, Axis::Row}) {
        const int start = axis == Axis::Column ? origin.x() : origin.y();
        const int across = Middle((axis == Axis::Column ? origin.y() : origin.x()) + kLine + 0.5);
        for (int boundary = 1; boundary < 32; ++boundary) {
            // The last device pixel drawn as the pixel before the boundary, the first drawn as
            // the one after it. (Pixels are narrow here: the search may reach past the canvas.)
            std::optional<QPoint> before, after;
            for (const int d : AroundBoundary(start + boundary)) {
                const std::optional<QPoint> p = PatternPixel(shot.pixel(At(axis, d, across)));
                if (!p) continue;
                ASSERT_EQ(axis == Axis::Column ? p->y() : p->x(), kLine);
                const int drawn = axis == Axis::Column ? p->x() : p->y();
                if (drawn == boundary - 1) before = At(axis, d, across);
                if (drawn == boundary && !after) after = At(axis, d, across);
            }
            ASSERT_TRUE(before && after) << Name(axis) << " boundary " << boundary;
            const std::string where = std::string("at ") + std::to_string(scale) + "x, " +
                                      Name(axis) + " boundary " + std::to_string(boundary);
            for (const auto& [device, pixel] :
                 {std::pair{*before, boundary - 1}, std::pair{*after, boundary}}) {
                w->DragX = w->DragY = -7;
                begin(device);
                const QPoint want =
                    axis == Axis::Column ? QPoint(pixel, kLine) : QPoint(kLine, pixel);
                EXPECT_EQ(QPoint(w->DragX, w->DragY), want) << where;
            }
            const QPoint forward = axis == Axis::Column ? QPoint(11, 10) : QPoint(10, 11);
            const QPoint back = axis == Axis::Column ? QPoint(9, 10) : QPoint(10, 9);
            EXPECT_EQ(redAfter(*before, *after), forward) << where << ", dropped after it";
            EXPECT_EQ(redAfter(*after, *before), back) << where << ", dropped before it";
            EXPECT_EQ(redAfter(*before, *before), QPoint(9, 10)) << where << ", dropped on it";
            EXPECT_EQ(redAfter(*after, *after), QPoint(9, 10)) << where << ", dropped on it";
            editor::ResetUndo(w->ed);
        }
    }
}

}  // namespace
