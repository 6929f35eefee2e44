#include "editview.h"

#include <cmath>

namespace editor {

void SnapCell(IcoEditor& ed, double x, double y) {
    ed.CellX = std::int16_t(std::floor(x / kCell) * kCell);
    ed.CellY = std::int16_t(std::floor(y / kCell) * kCell);
}

void RedrawEdit(IcoEditor& ed) {
    ed.picEdit.SetDrawMode(Surface::DrawMode::Copy);
    for (int y = 0; y < kCanvasSize; ++y) {
        for (int x = 0; x < kCanvasSize; ++x) {
            const auto c = ColorValue(ed.picTarget.Point(x, y));
            ed.picEdit.Line(kCell * x, kCell * y, kCell * x + kCell, kCell * y + kCell, c,
                            Surface::Box::Filled);
        }
    }
    DrawGrid(ed);
}

void DrawGrid(IcoEditor& ed) {
    for (int i = 0; i < kCanvasSize; ++i)
        ed.picEdit.Line(0, kCell * i, kViewSize, kCell * i, kGridColor);
    for (int i = 0; i < kCanvasSize; ++i)
        ed.picEdit.Line(kCell * i, 0, kCell * i, kViewSize, kGridColor);
    ed.picEdit.Refresh();
}

}  // namespace editor
