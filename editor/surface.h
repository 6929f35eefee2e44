#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "color.h"

namespace editor {

// A drawing surface with a retained image, in the manner of a classic picture box.
//
// Coordinates are pixels. Pixel (i, j) covers [i, i+1) × [j, j+1): a fractional position
// names the pixel it falls in. Figures are drawn with both end points included. Everything
// drawn outside the surface is dropped.
//
// The retained image is opaque 32-bit RGB. `BackColor` and an optional background `Picture`
// make up what `Cls` restores. Colours may be system-colour references; they are resolved
// when drawn, and `Point` always answers RGB.
//
// Whoever shows the surface sees every change without being asked: the first change after it
// last took the changed part (TakeDirty) calls the change listener, whatever made it (drawing,
// Cls, BackColor, Picture, PaintPicture, PaintMagnified, a fill). `Refresh` only asks for the
// repaint at once.
class Surface {
  public:
    enum class DrawMode { Copy = 13, Invert = 6 };
    enum class FillStyle { Solid = 0, Transparent = 1 };
    enum class Box { None, Outline, Filled };  // Line, Line … B, Line … BF
    enum class Resampling { Nearest, Smooth };

    explicit Surface(int width = 32, int height = 32, ColorValue back = RGB(255, 255, 255));

    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    // New size; the surface is cleared as by Cls.
    void Resize(int width, int height);

    ColorValue BackColor() const { return back_; }
    void SetBackColor(ColorValue c);  // also clears, as Cls

    bool HasPicture() const { return !picture_.isNull(); }
    const QImage& Picture() const { return picture_; }
    // Background picture drawn at (0,0) at its natural size over BackColor (alpha blended).
    // A null image removes it. Earlier drawing is gone.
    void SetPicture(const QImage& picture);

    void Cls();

    // A copy of the whole retained image (what `Image` gives in a picture box).
    QImage Image() const { return image_; }
    // The retained image itself, for showing and for fast reads.
    const QImage& Pixels() const { return image_; }

    DrawMode GetDrawMode() const { return mode_; }
    void SetDrawMode(DrawMode m) { mode_ = m; }
    FillStyle GetFillStyle() const { return fill_style_; }
    void SetFillStyle(FillStyle s) { fill_style_ = s; }
    ColorValue FillColor() const { return fill_color_; }
    void SetFillColor(ColorValue c) { fill_color_ = c; }

    // RGB of the pixel, or -1 outside the surface.
    std::int64_t Point(double x, double y) const;
    void PSet(double x, double y, ColorValue c);
    // A line from (x1,y1) to (x2,y2); with Box::Outline / Box::Filled the rectangle with these
    // corners. For the "Step(w, h)" form pass (x1 + w, y1 + h).
    void Line(double x1, double y1, double x2, double y2, ColorValue c, Box box = Box::None);
    // Lines from each point to the next, each covering the pixels Line covers. A pixel the path
    // passes more than once (a joint, a crossing, a point repeated or passed again) is drawn
    // once, so an inverted path drawn twice restores the pixels. One point is one pixel; to
    // close the path, end it with its first point.
    void Polyline(std::span<const QPointF> points, ColorValue c);
    // Ellipse centred at (x, y). Aspect below 1: r is the horizontal radius and r·aspect the
    // vertical one; otherwise r is vertical and r/aspect horizontal. The sign of the aspect is
    // ignored. Filled with FillColor when FillStyle is Solid; the outline is drawn in c.
    void Circle(double x, double y, double r, ColorValue c, double aspect = 1.0);
    // The region (sx, sy, sw, sh) of picture stretched into (dx, dy, dw, dh) of this surface.
    // A negative size means the natural size. Parts of the region outside the picture paint
    // nothing. Alpha in the picture is blended over what is there.
    void PaintPicture(const QImage& picture, double dx, double dy, double dw = -1, double dh = -1,
                      double sx = 0, double sy = 0, double sw = -1, double sh = -1,
                      Resampling resampling = Resampling::Nearest);
    // `picture` enlarged `scale` times at (0, 0): each of its pixels becomes a cell of
    // scale×scale pixels of its colour (alpha ignored), replacing what is there. `cell` is a
    // mask laid on every cell from its top-left corner (non-zero alpha marks a pixel); the
    // marked pixels take `cellColor` instead. One pass over the covered part; only the pixels
    // whose colour changes count as changed. In invert mode every covered pixel is inverted.
    void PaintMagnified(const QImage& picture, int scale, const QImage& cell = QImage(),
                        ColorValue cellColor = 0);
    // Flood fill with FillColor from (x, y) over every 4-connected pixel whose colour equals
    // `surface` (resolved). Returns false, changing nothing, when (x, y) is outside or not of
    // that colour.
    bool FloodFill(int x, int y, ColorValue surface);
    // Dotted exclusive-or rectangle through the four edges (in any order); drawing it twice
    // with the same edges restores every pixel.
    void DrawFocusRect(int left, int top, int right, int bottom);

    // Ask whoever shows this surface to repaint it now.
    void Refresh();
    void SetRefreshListener(std::function<void()> listener) { listener_ = std::move(listener); }
    // Called at the first change after the last TakeDirty, in the middle of the drawing
    // operation: the listener may only note that a repaint is due, not read the pixels.
    void SetChangeListener(std::function<void()> listener) { changed_ = std::move(listener); }
    // The part whose pixels changed since the last call (so a view repaints only that part).
    QRect TakeDirty() { return dirty_.Take(image_.rect()); }
    // The same, kept apart from TakeDirty, for whoever keeps something laid over the surface
    // whole (the edit view's grid): it need look again only where something was drawn since.
    QRect TakeTouched() { return touched_.Take(image_.rect()); }

  private:
    // Every drawing operation starts here: the pixels become this surface's own (they may be
    // shared with a snapshot) and rows are then reached without further checks.
    void Writable() {
        bits_ = image_.bits();
        stride_ = image_.bytesPerLine();
    }
    QRgb* Row(int y) { return reinterpret_cast<QRgb*>(bits_ + std::ptrdiff_t(y) * stride_); }
    // The bounding box of the pixels changed since it was last taken.
    struct Extent {
        int x1 = INT32_MAX, x2 = INT32_MIN, y1 = INT32_MAX, y2 = INT32_MIN;
        bool Empty() const { return x1 > x2; }
        void Add(int from, int to, int y) {
            x1 = std::min(x1, from);
            x2 = std::max(x2, to);
            y1 = std::min(y1, y);
            y2 = std::max(y2, y);
        }
        QRect Take(const QRect& bounds) {
            const QRect r = Empty() ? QRect() : QRect(QPoint(x1, y1), QPoint(x2, y2)) & bounds;
            *this = Extent();
            return r;
        }
    };
    void Touch(int x1, int x2, int y) {
        if (dirty_.Empty() && changed_) changed_();
        dirty_.Add(x1, x2, y);
        touched_.Add(x1, x2, y);
    }
    void TouchAll() { Touch(0, Width() - 1, 0), Touch(0, Width() - 1, Height() - 1); }
    void Plot(int x, int y, QRgb rgb);
    void FillSpan(int x1, int x2, int y, QRgb rgb);

    QImage image_;
    QImage picture_;
    ColorValue back_;
    DrawMode mode_ = DrawMode::Copy;
    FillStyle fill_style_ = FillStyle::Transparent;
    ColorValue fill_color_ = RGB(0, 0, 0);
    std::function<void()> listener_;
    std::function<void()> changed_;
    uchar* bits_ = nullptr;
    qsizetype stride_ = 0;
    Extent dirty_, touched_;
};

}  // namespace editor
