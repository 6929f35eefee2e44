#pragma once

#include "icoeditor.h"

// The edit view: the canvas shown twelve times enlarged with a grid, and the previews the shape
// tools draw on it. Positions are edit-view pixels.
namespace editor {

constexpr ColorValue kGridColor = kButtonFace;

// CellX, CellY := origin of the cell under (x, y), rounded down to a multiple of 12.
void SnapCell(IcoEditor& ed, double x, double y);
// Repaints every cell from the canvas, then the grid. Also ends a preview's invert mode.
void RedrawEdit(IcoEditor& ed);
// Grid lines at 0, 12, …, 372 both ways (none at 384), then shows the view.
void DrawGrid(IcoEditor& ed);
// Inverted preview line; the view stays in invert mode until the next RedrawEdit.
void RubberLine(IcoEditor& ed, double x1, double y1, double x2, double y2);
// Dotted exclusive-or preview rectangle. The edges are rounded (halves to even) and passed on
// in the order given.
void RubberRect(IcoEditor& ed, double left, double top, double right, double bottom);

}  // namespace editor
