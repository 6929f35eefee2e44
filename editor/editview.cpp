#include "editview.h"

#include <cmath>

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

}  // namespace

void RedrawEdit(IcoEditor& ed) {
    ed.picEdit.SetDrawMode(Surface::DrawMode::Copy);
    // The boxes and the grid over them, as one enlarged copy of the canvas with the grid laid
    // on each cell: every pixel of the view is written once, and only if it changes.
    ed.picEdit.PaintMagnified(ed.picTarget.Pixels(), kCell, GridCell(), kGridColor);
    ed.picEdit.Refresh();
}

void DrawGrid(IcoEditor& ed) {
    for (int i = 0; i < kCanvasSize; ++i)
        ed.picEdit.Line(0, kCell * i, kViewSize, kCell * i, kGridColor);
    for (int i = 0; i < kCanvasSize; ++i)
        ed.picEdit.Line(kCell * i, 0, kCell * i, kViewSize, kGridColor);
    ed.picEdit.Refresh();
}

}  // namespace editor
