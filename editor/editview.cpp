#include "editview.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace editor {

void SnapCell(IcoEditor& ed, double x, double y) {
    ed.CellX = std::int16_t(std::floor(x / kCell) * kCell);
    ed.CellY = std::int16_t(std::floor(y / kCell) * kCell);
}

namespace {

// The grid as a mark on every cell: its top row and left column. Laid on all 32×32 cells this
// gives DrawGrid's lines at 0, 12, …, 372, and none at 384.
const QImage& GridCell() {
    static const QImage cell = [] {
        QImage m(kCell, kCell, QImage::Format_Alpha8);
        m.fill(0);
        for (int i = 0; i < kCell; ++i) m.scanLine(0)[i] = m.scanLine(i)[0] = 255;
        return m;
    }();
    return cell;
}

// Whether the view is of one opaque colour throughout (as at start-up), and which.
bool OneColour(const Surface& view, QRgb& colour) {
    const QImage& pixels = view.Pixels();
    if (pixels.width() < 1 || pixels.height() < 1) return false;
    colour = reinterpret_cast<const QRgb*>(pixels.constScanLine(0))[0];
    if (qAlpha(colour) != 255) return false;
    const std::vector<QRgb> line(std::size_t(pixels.width()), colour);
    for (int y = 0; y < pixels.height(); ++y)
        if (std::memcmp(pixels.constScanLine(y), line.data(), line.size() * sizeof(QRgb)) != 0)
            return false;
    return true;
}

// The grid's lines drawn in copy mode where something was drawn since they were last whole (the
// view's touched part): a line pixel that already has the grid's colour stays as it is, so only
// the stretch of each line that something painted over is drawn again. After a brush stroke
// this reads and draws the edges of one cell instead of 64 lines.
void MendLines(Surface& view, const QRect& area) {
    const QRgb grid = ToQRgb(kGridColor);
    const int left = area.left(), right = area.right(), top = area.top(), bottom = area.bottom();
    auto row = [&view](int y) {
        return reinterpret_cast<const QRgb*>(view.Pixels().constScanLine(y));
    };
    // The rows: each drawn from its first to its last pixel off the grid's colour.
    for (int i = (top + kCell - 1) / kCell; i < kCanvasSize && kCell * i <= bottom; ++i) {
        const int y = kCell * i;
        const QRgb* r = row(y);
        int from = left, to = right;
        while (from <= right && r[from] == grid) ++from;
        if (from > right) continue;
        while (r[to] == grid) --to;
        view.Line(from, y, to, y, kGridColor);
    }
    // The columns: read row by row, then each drawn from its first to its last pixel off the
    // grid's colour (the pixels between that have it stay untouched).
    const int c0 = (left + kCell - 1) / kCell, c1 = std::min(kCanvasSize - 1, right / kCell);
    if (c0 > c1) return;
    std::array<int, kCanvasSize> first, last;
    first.fill(bottom + 1);
    last.fill(-1);
    // Nothing is drawn while the rows are read: their address is worked out here.
    const uchar* const bits = view.Pixels().constBits();
    const qsizetype stride = view.Pixels().bytesPerLine();
    for (int y = top; y <= bottom; ++y) {
        if (y % kCell == 0 && y / kCell < kCanvasSize) continue;  // a line just mended
        const QRgb* r = reinterpret_cast<const QRgb*>(bits + y * stride);
        // One test for all the row's line pixels, without a branch each: they all have the
        // grid's colour exactly when both their AND and their OR have it.
        QRgb all = grid, any = grid;
        if (c0 == 0 && c1 == kCanvasSize - 1) {
            for (int i = 0; i < kCanvasSize; ++i) all &= r[kCell * i], any |= r[kCell * i];
        } else {
            for (int i = c0; i <= c1; ++i) all &= r[kCell * i], any |= r[kCell * i];
        }
        if (all == grid && any == grid) continue;
        for (int i = c0; i <= c1; ++i) {
            if (r[kCell * i] == grid) continue;
            first[std::size_t(i)] = std::min(first[std::size_t(i)], y);
            last[std::size_t(i)] = y;
        }
    }
    for (int i = c0; i <= c1; ++i) {
        if (last[std::size_t(i)] >= 0)
            view.Line(kCell * i, first[std::size_t(i)], kCell * i, last[std::size_t(i)],
                      kGridColor);
    }
}

void MendGrid(Surface& view) {
    // Lines run from 0 to kViewSize inclusive and are clipped to the surface.
    const QRect lines(0, 0, std::min(view.Width(), kViewSize + 1),
                      std::min(view.Height(), kViewSize + 1));
    const QRect area = view.TakeTouched() & lines;
    if (area.isEmpty()) return;
    // A view of one colour takes its grid in one pass, as RedrawEdit lays it on a canvas of
    // that colour: the same pixels, and the same part changed, as drawing the lines.
    QRgb colour = 0;
    if (area == view.Pixels().rect() && view.Width() == kViewSize &&
        view.Height() == kViewSize && OneColour(view, colour)) {
        QImage plain(kCanvasSize, kCanvasSize, QImage::Format_RGB32);
        plain.fill(colour);
        view.PaintMagnified(plain, kCell, GridCell(), kGridColor);
    } else {
        MendLines(view, area);
    }
    view.TakeTouched();  // what the mend drew is the grid itself
}

}  // namespace

void RedrawEdit(IcoEditor& ed) {
    ed.picEdit.SetDrawMode(Surface::DrawMode::Copy);
    // The boxes and the grid over them, as one enlarged copy of the canvas with the grid laid
    // on each cell: every pixel of the view is written once, and only if it changes.
    ed.picEdit.PaintMagnified(ed.picTarget.Pixels(), kCell, GridCell(), kGridColor);
    // The grid is whole wherever the cells cover the view.
    if (ed.picTarget.Width() * kCell >= ed.picEdit.Width() &&
        ed.picTarget.Height() * kCell >= ed.picEdit.Height())
        ed.picEdit.TakeTouched();
    ed.picEdit.Refresh();
}

void DrawGrid(IcoEditor& ed) {
    Surface& view = ed.picEdit;
    if (view.GetDrawMode() == Surface::DrawMode::Invert) {
        // A preview's invert mode is still on: every line inverts what it covers.
        for (int i = 0; i < kCanvasSize; ++i)
            view.Line(0, kCell * i, kViewSize, kCell * i, kGridColor);
        for (int i = 0; i < kCanvasSize; ++i)
            view.Line(kCell * i, 0, kCell * i, kViewSize, kGridColor);
    } else {
        MendGrid(view);
    }
    view.Refresh();
}

}  // namespace editor
