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

// The grid's lines drawn in copy mode: a line pixel that already has the grid's colour stays as
// it is, so only the stretch of each line that something painted over is drawn again. Reading
// the lines is far cheaper than drawing them; after a brush stroke this draws the few pixels of
// the cell's edges instead of 64 lines pixel by pixel.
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

void MendGrid(Surface& view) {
    const QRgb grid = ToQRgb(kGridColor);
    // A view of one colour takes its grid in one pass, as RedrawEdit lays it on a canvas of
    // that colour: the same pixels, and the same part changed, as drawing the lines.
    QRgb colour = 0;
    if (view.Width() == kViewSize && view.Height() == kViewSize && OneColour(view, colour)) {
        QImage plain(kCanvasSize, kCanvasSize, QImage::Format_RGB32);
        plain.fill(colour);
        view.PaintMagnified(plain, kCell, GridCell(), kGridColor);
        return;
    }
    // Lines run from 0 to kViewSize inclusive and are clipped to the surface.
    const int w = std::min(view.Width(), kViewSize + 1), h = std::min(view.Height(), kViewSize + 1);
    if (w <= 0 || h <= 0) return;
    const std::vector<QRgb> line(std::size_t(w), grid);
    auto row = [&view](int y) {
        return reinterpret_cast<const QRgb*>(view.Pixels().constScanLine(y));
    };
    for (int i = 0; i < kCanvasSize && kCell * i < h; ++i) {
        const int y = kCell * i;
        const QRgb* r = row(y);
        if (std::memcmp(r, line.data(), std::size_t(w) * sizeof(QRgb)) == 0) continue;
        int from = 0, to = w - 1;
        while (r[from] == grid) ++from;
        while (r[to] == grid) --to;
        view.Line(from, y, to, y, kGridColor);
    }
    // The columns: read row by row, then each column drawn from its first to its last pixel
    // off the grid's colour (the pixels between that have it stay untouched).
    std::array<int, kCanvasSize> first, last;
    first.fill(h);
    last.fill(-1);
    const int columns = std::min(kCanvasSize, (w + kCell - 1) / kCell);
    // Nothing is drawn while the rows are read: their address is worked out here.
    const uchar* const bits = view.Pixels().constBits();
    const qsizetype stride = view.Pixels().bytesPerLine();
    for (int y = 0; y < h; ++y) {
        if (y % kCell == 0 && y / kCell < kCanvasSize) continue;  // a line just mended
        const QRgb* r = reinterpret_cast<const QRgb*>(bits + y * stride);
        // Almost every row is whole: one test for all its line pixels, without a branch each.
        // They all have the grid's colour exactly when both their AND and their OR have it.
        QRgb all = grid, any = grid;
        if (columns == kCanvasSize) {
            for (int i = 0; i < kCanvasSize; ++i) all &= r[kCell * i], any |= r[kCell * i];
        } else {
            for (int i = 0; i < columns; ++i) all &= r[kCell * i], any |= r[kCell * i];
        }
        if (all == grid && any == grid) continue;
        for (int i = 0; i < columns; ++i) {
            if (r[kCell * i] == grid) continue;
            first[std::size_t(i)] = std::min(first[std::size_t(i)], y);
            last[std::size_t(i)] = y;
        }
    }
    for (int i = 0; i < columns; ++i) {
        if (last[std::size_t(i)] >= 0)
            view.Line(kCell * i, first[std::size_t(i)], kCell * i, last[std::size_t(i)],
                      kGridColor);
    }
}

}  // namespace

void RedrawEdit(IcoEditor& ed) {
    ed.picEdit.SetDrawMode(Surface::DrawMode::Copy);
    // The boxes and the grid over them, as one enlarged copy of the canvas with the grid laid
    // on each cell: every pixel of the view is written once, and only if it changes.
    ed.picEdit.PaintMagnified(ed.picTarget.Pixels(), kCell, GridCell(), kGridColor);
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
