#include "editview.h"

#include <cmath>

namespace editor {

void SnapCell(IcoEditor& ed, double x, double y) {
    ed.CellX = std::int16_t(std::floor(x / kCell) * kCell);
    ed.CellY = std::int16_t(std::floor(y / kCell) * kCell);
}

namespace {

// The grid's lines, in the surface's current draw mode.
void GridLines(Surface& view, ColorValue c) {
    for (int i = 0; i < kCanvasSize; ++i) view.Line(0, kCell * i, kViewSize, kCell * i, c);
    for (int i = 0; i < kCanvasSize; ++i) view.Line(kCell * i, 0, kCell * i, kViewSize, c);
}

// Where the grid lies on the view, made once by drawing the grid's own lines, so that a full
// repaint lays the grid exactly where DrawGrid does.
const QImage& GridOverlay() {
    static const QImage mask = [] {
        Surface lines(kViewSize, kViewSize, RGB(0, 0, 0));
        GridLines(lines, RGB(255, 255, 255));
        QImage m(kViewSize, kViewSize, QImage::Format_Alpha8);
        for (int y = 0; y < kViewSize; ++y) {
            const QRgb* from = reinterpret_cast<const QRgb*>(lines.Pixels().constScanLine(y));
            uchar* to = m.scanLine(y);
            for (int x = 0; x < kViewSize; ++x) to[x] = qRed(from[x]);
        }
        return m;
    }();
    return mask;
}

}  // namespace

void RedrawEdit(IcoEditor& ed) {
    ed.picEdit.SetDrawMode(Surface::DrawMode::Copy);
    // The boxes and the grid drawn over them, as one enlarged copy of the canvas with the grid
    // laid on it: each pixel of the view is written once, and only if it changes.
    ed.picEdit.PaintMagnified(ed.picTarget.Pixels(), kCell, GridOverlay(), kGridColor);
    ed.picEdit.Refresh();
}

void DrawGrid(IcoEditor& ed) {
    GridLines(ed.picEdit, kGridColor);
    ed.picEdit.Refresh();
}

void RubberLine(IcoEditor& ed, double x1, double y1, double x2, double y2) {
    ed.picEdit.SetDrawMode(Surface::DrawMode::Invert);
    ed.picEdit.Line(x1, y1, x2, y2, 0);
    ed.picEdit.Refresh();
}

void RubberRect(IcoEditor& ed, double left, double top, double right, double bottom) {
    // nearbyint rounds halves to even in the default rounding mode.
    ed.picEdit.DrawFocusRect(int(std::nearbyint(left)), int(std::nearbyint(top)),
                             int(std::nearbyint(right)), int(std::nearbyint(bottom)));
    ed.picEdit.Refresh();
}

}  // namespace editor
