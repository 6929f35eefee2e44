#include "surface.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

namespace editor {

namespace {

int PixelOf(double v) {
    return int(std::floor(v));
}

// The pixels of the line from (ax, ay) to (bx, by), both ends included, as runs span(x1, x2, y)
// along rows. A line is always traced from the same end, so it covers the same pixels whichever
// way it was given. Straight lines are clipped to width × height; span must drop any other pixel
// that lies outside.
template <class Span>
void TraceLine(int ax, int ay, int bx, int by, int width, int height, Span&& span) {
    if (ax > bx || (ax == bx && ay > by)) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    if (ay == by) {  // the grid's lines are straight: one run
        span(ax, bx, ay);
        return;
    }
    if (ax == bx) {
        if (ax < 0 || ax >= width) return;
        for (int y = std::max(ay, 0), end = std::min(by, height - 1); y <= end; ++y)
            span(ax, ax, y);
        return;
    }
    // Bresenham.
    const int dx = bx - ax, dy = -std::abs(by - ay);
    const int sy = ay < by ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        span(ax, ax, ay);
        if (ax == bx && ay == by) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            ++ax;
        }
        if (e2 <= dx) {
            err += dx;
            ay += sy;
        }
    }
}

}  // namespace

Surface::Surface(int width, int height, ColorValue back)
    : image_(width, height, QImage::Format_RGB32), back_(back) {
    Cls();
}

void Surface::Resize(int width, int height) {
    // The same size keeps its pixels' memory unless a copy shares them: a fresh image's pages
    // are first touched by the clear, at a page fault each.
    if (image_.size() != QSize(width, height) || !image_.isDetached())
        image_ = QImage(width, height, QImage::Format_RGB32);
    Cls();
}

void Surface::SetBackColor(ColorValue c) {
    back_ = c;
    Cls();
}

void Surface::SetPicture(const QImage& picture) {
    picture_ = picture;
    Cls();
}

void Surface::Cls() {
    TouchAll();
    if (picture_.size() == image_.size() && picture_.format() == QImage::Format_RGB32) {
        image_ = picture_;  // shares the pixels until either changes
        return;
    }
    image_.fill(ToQRgb(back_));
    if (!picture_.isNull()) {
        QPainter p(&image_);
        p.drawImage(0, 0, picture_);
    }
}

std::int64_t Surface::Point(double x, double y) const {
    const int px = PixelOf(x), py = PixelOf(y);
    if (!image_.valid(px, py)) return -1;
    return FromQRgb(reinterpret_cast<const QRgb*>(image_.constScanLine(py))[px]);
}

void Surface::Plot(int x, int y, QRgb rgb) {
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return;
    QRgb& px = Row(y)[x];
    const QRgb v = mode_ == DrawMode::Invert ? (~px | 0xff000000u) : rgb;
    if (px == v) return;
    px = v;
    Touch(x, x, y);
}

void Surface::FillSpan(int x1, int x2, int y, QRgb rgb) {
    if (y < 0 || y >= image_.height()) return;
    x1 = std::max(x1, 0);
    x2 = std::min(x2, image_.width() - 1);
    if (x1 > x2) return;
    QRgb* row = Row(y);
    if (mode_ == DrawMode::Invert) {
        for (int x = x1; x <= x2; ++x) row[x] = ~row[x] | 0xff000000u;
        Touch(x1, x2, y);
        return;
    }
    // Only pixels that change count towards what a view must repaint.
    int first = x1;
    while (first <= x2 && row[first] == rgb) ++first;
    if (first > x2) return;
    int last = x2;
    while (row[last] == rgb) --last;
    std::fill(row + first, row + last + 1, rgb);
    Touch(first, last, y);
}

void Surface::PSet(double x, double y, ColorValue c) {
    Writable();
    Plot(PixelOf(x), PixelOf(y), ToQRgb(c));
}

void Surface::Line(double x1, double y1, double x2, double y2, ColorValue c, Box box) {
    const int ax = PixelOf(x1), ay = PixelOf(y1), bx = PixelOf(x2), by = PixelOf(y2);
    if (box == Box::Outline) {
        // The four sides as one closed path: the corners are drawn once each.
        const QPointF corners[] = {{double(ax), double(ay)},
                                   {double(bx), double(ay)},
                                   {double(bx), double(by)},
                                   {double(ax), double(by)},
                                   {double(ax), double(ay)}};
        Polyline(corners, c);
        return;
    }
    Writable();
    const QRgb rgb = ToQRgb(c);
    if (box == Box::Filled) {
        for (int y = std::min(ay, by), end = std::max(ay, by); y <= end; ++y)
            FillSpan(std::min(ax, bx), std::max(ax, bx), y, rgb);
        return;
    }
    TraceLine(ax, ay, bx, by, Width(), Height(),
              [&](int from, int to, int y) { FillSpan(from, to, y, rgb); });
}

void Surface::Polyline(std::span<const QPointF> points, ColorValue c) {
    if (points.empty()) return;
    Writable();
    const int w = Width(), h = Height();
    // The covered pixels of the surface by their index in row order, each kept once.
    std::vector<int> covered;
    auto keep = [&](int from, int to, int y) {
        if (y < 0 || y >= h) return;
        for (int x = std::max(from, 0), end = std::min(to, w - 1); x <= end; ++x)
            covered.push_back(y * w + x);
    };
    int ax = PixelOf(points[0].x()), ay = PixelOf(points[0].y());
    keep(ax, ax, ay);
    for (const QPointF& p : points.subspan(1)) {
        const int bx = PixelOf(p.x()), by = PixelOf(p.y());
        TraceLine(ax, ay, bx, by, w, h, keep);
        ax = bx;
        ay = by;
    }
    std::sort(covered.begin(), covered.end());
    covered.erase(std::unique(covered.begin(), covered.end()), covered.end());
    // Drawn as runs along the rows.
    const QRgb rgb = ToQRgb(c);
    for (std::size_t k = 0; k < covered.size();) {
        std::size_t e = k + 1;
        while (e < covered.size() && covered[e] == covered[e - 1] + 1 && covered[e] % w != 0) ++e;
        FillSpan(covered[k] % w, covered[e - 1] % w, covered[k] / w, rgb);
        k = e;
    }
}

// The outline is the ellipse traced finely enough to touch every pixel it passes, each pixel
// once (so an inverted ellipse can be undrawn); pixel (i, j) stands at the point (i, j). The
// inside of each row runs between that row's outermost outline pixels.
void Surface::Circle(double x, double y, double r, ColorValue c, double aspect) {
    Writable();
    r = std::abs(r);
    aspect = std::abs(aspect);
    const double rx = aspect < 1.0 ? r : r / aspect;
    const double ry = aspect < 1.0 ? r * aspect : r;
    const int top = int(std::floor(y - ry + 0.5)), rows = int(std::floor(y + ry + 0.5)) - top + 1;
    std::vector<std::pair<int, int>> traced;
    const int steps = 8 * (int(std::ceil(rx + ry)) + 1);
    for (int k = 0; k < steps; ++k) {
        const double t = 2.0 * M_PI * k / steps;
        const std::pair<int, int> p{int(std::floor(x + rx * std::cos(t) + 0.5)),
                                    int(std::floor(y + ry * std::sin(t) + 0.5))};
        if (traced.empty() || traced.back() != p) traced.push_back(p);
    }
    // Drop the corner pixels of the staircase: a pixel whose neighbours along the trace touch
    // each other adds nothing but thickness.
    auto touch = [](std::pair<int, int> a, std::pair<int, int> b) {
        return std::abs(a.first - b.first) <= 1 && std::abs(a.second - b.second) <= 1;
    };
    std::vector<std::pair<int, int>> outline;
    for (std::size_t k = 0; k < traced.size(); ++k) {
        const auto& next = traced[(k + 1) % traced.size()];
        if (!outline.empty() && traced.size() > 4 && touch(outline.back(), next) &&
            outline.back() != next)
            continue;
        outline.push_back(traced[k]);
    }
    std::vector<int> lo(rows, INT32_MAX), hi(rows, INT32_MIN);
    for (auto [i, j] : outline) {
        const int row = std::clamp(j - top, 0, rows - 1);
        lo[row] = std::min(lo[row], i);
        hi[row] = std::max(hi[row], i);
    }
    std::sort(outline.begin(), outline.end(), [](auto a, auto b) {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    outline.erase(std::unique(outline.begin(), outline.end()), outline.end());
    if (fill_style_ == FillStyle::Solid) {
        const QRgb fill = ToQRgb(fill_color_);
        std::size_t o = 0;
        for (int row = 0; row < rows; ++row) {
            const int j = top + row;
            while (o < outline.size() && outline[o].second < j) ++o;
            std::size_t e = o;
            while (e < outline.size() && outline[e].second == j) ++e;
            // A row no outline pixel reached has nothing to fill (and no bounds to add to).
            if (lo[row] > hi[row]) continue;
            // Between consecutive outline pixels of the row, skipping the outline itself.
            int from = lo[row] + 1;
            for (std::size_t p = o; p < e; ++p) {
                if (outline[p].first > from) FillSpan(from, outline[p].first - 1, j, fill);
                from = std::max(from, outline[p].first + 1);
            }
            if (hi[row] > from) FillSpan(from, hi[row] - 1, j, fill);
        }
    }
    const QRgb line = ToQRgb(c);
    for (auto [i, j] : outline) Plot(i, j, line);
}

void Surface::PaintPicture(const QImage& picture, double dx, double dy, double dw, double dh,
                           double sx, double sy, double sw, double sh, Resampling resampling) {
    if (picture.isNull()) return;
    if (sw < 0) sw = picture.width();
    if (sh < 0) sh = picture.height();
    if (dw < 0) dw = sw;
    if (dh < 0) dh = sh;
    if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return;

    if (resampling == Resampling::Smooth) {
        // Only the part of the source region that lies on the picture carries content; the
        // destination shrinks with it.
        const QRectF src(sx, sy, sw, sh);
        const QRectF on = src.intersected(QRectF(picture.rect()));
        if (on.isEmpty()) return;
        const double kx = dw / sw, ky = dh / sh;
        const QRectF dst(dx + (on.x() - sx) * kx, dy + (on.y() - sy) * ky, on.width() * kx,
                         on.height() * ky);
        QPainter p(&image_);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(dst, picture, on);
        TouchAll();
        return;
    }
    // Nearest neighbour: every destination pixel whose centre lies in the destination takes the
    // source pixel under the matching point, when that point is on the picture.
    const QImage src =
        picture.format() == QImage::Format_ARGB32 || picture.format() == QImage::Format_RGB32
            ? picture
            : picture.convertToFormat(QImage::Format_ARGB32);
    Writable();  // after taking the source: painting a surface onto itself reads the old pixels
    const int i0 = std::max(0, int(std::ceil(dx - 0.5))),
              j0 = std::max(0, int(std::ceil(dy - 0.5)));
    const int i1 = std::min(Width() - 1, int(std::ceil(dx + dw - 0.5)) - 1);
    const int j1 = std::min(Height() - 1, int(std::ceil(dy + dh - 0.5)) - 1);
    const bool alpha = src.hasAlphaChannel();
    for (int j = j0; j <= j1; ++j) {
        const int v = PixelOf(sy + (j + 0.5 - dy) * sh / dh);
        if (v < 0 || v >= src.height()) continue;
        const QRgb* srow = reinterpret_cast<const QRgb*>(src.constScanLine(v));
        for (int i = i0; i <= i1; ++i) {
            const int u = PixelOf(sx + (i + 0.5 - dx) * sw / dw);
            if (u < 0 || u >= src.width()) continue;
            QRgb s = srow[u];
            if (alpha && qAlpha(s) < 255) {
                const QRgb d = Row(j)[i];
                const int a = qAlpha(s);
                s = qRgb((qRed(s) * a + qRed(d) * (255 - a)) / 255,
                         (qGreen(s) * a + qGreen(d) * (255 - a)) / 255,
                         (qBlue(s) * a + qBlue(d) * (255 - a)) / 255);
            }
            Plot(i, j, s | 0xff000000u);
        }
    }
}

void Surface::PaintMagnified(const QImage& picture, int scale, const QImage& cell,
                             ColorValue cellColor) {
    if (picture.isNull() || scale < 1) return;
    const QImage src =
        picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
            ? picture
            : picture.convertToFormat(QImage::Format_RGB32);
    const QImage mask = cell.isNull() || cell.format() == QImage::Format_Alpha8
                            ? cell
                            : cell.convertToFormat(QImage::Format_Alpha8);
    Writable();  // after taking the source: painting a surface onto itself reads the old pixels
    const int w = int(std::min<qint64>(Width(), qint64(src.width()) * scale));
    const int h = int(std::min<qint64>(Height(), qint64(src.height()) * scale));
    if (w <= 0 || h <= 0) return;
    if (mode_ == DrawMode::Invert) {
        for (int j = 0; j < h; ++j) {
            QRgb* row = Row(j);
            for (int i = 0; i < w; ++i) row[i] = ~row[i] | 0xff000000u;
            Touch(0, w - 1, j);
        }
        return;
    }
    // The marked columns of each row of the cell that shows: marks[first[k] .. first[k + 1]).
    const int rows = std::min(scale, h);
    std::vector<int> marks, first{0};
    for (int k = 0; k < rows; ++k) {
        const uchar* m = k < mask.height() ? mask.constScanLine(k) : nullptr;
        for (int t = 0; m && t < std::min(scale, mask.width()); ++t)
            if (m[t]) marks.push_back(t);
        first.push_back(int(marks.size()));
    }
    auto marked = [&](int k) {
        return std::span(marks.data() + first[std::size_t(k)],
                         marks.data() + first[std::size_t(k) + 1]);
    };
    // Rows of the cell with the same marks share one composed row, made again only for a new
    // source row, and not even then when the marks cover it: the grid's top row is made once
    // and its other rows once per row of cells.
    std::vector<int> same(std::size_t(rows), 0), made_for(std::size_t(rows), -1);
    for (int k = 0; k < rows; ++k)
        while (!std::ranges::equal(marked(same[std::size_t(k)]), marked(k))) ++same[std::size_t(k)];
    std::vector<std::vector<QRgb>> made(static_cast<std::size_t>(rows));
    const QRgb over = ToQRgb(cellColor);
    for (int j = 0; j < h; ++j) {
        const int v = j / scale, k = same[std::size_t(j % scale)];
        std::vector<QRgb>& out = made[std::size_t(k)];
        const bool covered = int(marked(k).size()) == scale;
        if (out.empty() || (made_for[std::size_t(k)] != v && !covered)) {
            out.resize(std::size_t(w));
            const QRgb* srow = reinterpret_cast<const QRgb*>(src.constScanLine(v));
            for (int u = 0, i = 0; i < w; ++u, i += scale) {
                const int n = std::min(scale, w - i);
                std::fill_n(out.begin() + i, n, srow[u] | 0xff000000u);
                for (int t : marked(k))
                    if (t < n) out[std::size_t(i + t)] = over;
            }
            made_for[std::size_t(k)] = v;
        }
        // Only the part of the row that differs is written and counts as changed.
        QRgb* row = Row(j);
        if (std::memcmp(row, out.data(), std::size_t(w) * sizeof(QRgb)) == 0) continue;
        int from = 0, to = w - 1;
        while (row[from] == out[std::size_t(from)]) ++from;
        while (row[to] == out[std::size_t(to)]) --to;
        std::copy(out.begin() + from, out.begin() + to + 1, row + from);
        Touch(from, to, j);
    }
}

bool Surface::FloodFill(int x, int y, ColorValue surface) {
    if (!image_.valid(x, y)) return false;
    const QRgb target = ToQRgb(surface) & 0xffffffu;
    Writable();
    auto at = [&](int i, int j) -> QRgb& { return Row(j)[i]; };
    if ((at(x, y) & 0xffffffu) != target) return false;
    const QRgb fill = ToQRgb(fill_color_);
    const int w = Width(), h = Height();
    // Visited marks keep a fill with the colour already there from running forever.
    std::vector<unsigned char> seen(std::size_t(w) * std::size_t(h), 0);
    auto open = [&](int i, int j) {
        return !seen[std::size_t(j) * w + i] && (at(i, j) & 0xffffffu) == target;
    };
    std::vector<std::pair<int, int>> stack{{x, y}};
    while (!stack.empty()) {
        auto [sx, sy] = stack.back();
        stack.pop_back();
        if (!open(sx, sy)) continue;
        int l = sx, r = sx;
        while (l > 0 && open(l - 1, sy)) --l;
        while (r < w - 1 && open(r + 1, sy)) ++r;
        for (int i = l; i <= r; ++i) {
            seen[std::size_t(sy) * w + i] = 1;
            at(i, sy) = fill;
        }
        Touch(l, r, sy);
        for (int ny : {sy - 1, sy + 1}) {
            if (ny < 0 || ny >= h) continue;
            for (int i = l; i <= r; ++i) {
                if (open(i, ny) && (i == l || !open(i - 1, ny))) stack.emplace_back(i, ny);
            }
        }
    }
    return true;
}

void Surface::DrawFocusRect(int left, int top, int right, int bottom) {
    const int l = std::min(left, right), r = std::max(left, right);
    const int t = std::min(top, bottom), b = std::max(top, bottom);
    Writable();
    const DrawMode saved = mode_;
    mode_ = DrawMode::Invert;
    // Every other pixel along the outline, each once.
    auto dot = [&](int i, int j) {
        if (((i + j) & 1) == 0) Plot(i, j, 0);
    };
    for (int i = l; i <= r; ++i) {
        dot(i, t);
        if (b > t) dot(i, b);
    }
    for (int j = t + 1; j < b; ++j) {
        dot(l, j);
        if (r > l) dot(r, j);
    }
    mode_ = saved;
}

void Surface::Refresh() {
    if (listener_) listener_();
}

}  // namespace editor
