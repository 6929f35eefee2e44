#pragma once

#include "icoeditor.h"

// Whole-image transforms: moving the canvas by one pixel, and enlarging or shrinking it slightly.
// Each takes a snapshot first and repaints the edit view afterwards. None of them marks the
// document as changed; that is the window's business and only a press in the edit view does it.
namespace editor {

// Shift directions, as the arrow keys and the canvas drag name them.
constexpr int kShiftUp = 1;
constexpr int kShiftDown = 2;
constexpr int kShiftRight = 3;
constexpr int kShiftLeft = 4;

// Moves the canvas one pixel in `direction` (kShiftUp .. kShiftLeft). Pixels pushed over the edge
// are lost; the freed row or column takes one colour, the one its first pixel (left end of a row,
// top end of a column) had before the move. Any other direction only takes the snapshot and
// repaints.
void ShiftImage(IcoEditor& ed, int direction);

// The direction of a canvas drag that began at canvas pixel (dragX, dragY) and was dropped at
// (x, y), canvas pixels: vertical when the drop is further away vertically than horizontally,
// otherwise horizontal. A drop on the start pixel is horizontal with no distance, so it is left.
int DragDirection(int dragX, int dragY, double x, double y);

// The canvas pixel under a pointer position (canvas pixels, unrounded): where a canvas drag
// begins and where it is dropped. At 100% the pointer is always on a whole pixel; at other
// display scales it is anywhere inside one, and the pixel is the one it is in.
int DragPixel(double v);

// Enlarge: the inner 30×30 pixels stretched over the whole canvas, losing the one-pixel border.
// Shrink: the whole canvas squeezed into the inner 30×30; the ring around it keeps what the
// scratch surface picLarge held, white before the first enlarge or shrink and afterwards the edge
// of the previous result. Both resample by nearest neighbour, so the icon keeps exactly the
// colours it had (no blends, and the key colour stays the key colour).
void Enlarge(IcoEditor& ed);
void Shrink(IcoEditor& ed);

}  // namespace editor
