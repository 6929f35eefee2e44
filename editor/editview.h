#pragma once

#include "icoeditor.h"

// The edit view: the canvas shown twelve times enlarged with a grid. The shape tools draw their
// previews on it (tools.h). Positions are edit-view pixels.
namespace editor {

constexpr ColorValue kGridColor = kButtonFace;

// CellX, CellY := origin of the cell under (x, y), rounded down to a multiple of 12.
void SnapCell(IcoEditor& ed, double x, double y);
// Repaints every cell from the canvas, then the grid. Also ends a preview's invert mode.
void RedrawEdit(IcoEditor& ed);
// Grid lines at 0, 12, …, 372 both ways (none at 384), then shows the view.
void DrawGrid(IcoEditor& ed);

}  // namespace editor
