#include "transforms.h"

#include <cmath>

#include "editview.h"
#include "undo.h"

namespace editor {

namespace {

constexpr int kLast = kCanvasSize - 1;

void CopyRow(Surface& s, int from, int to) {
    for (int x = 0; x < kCanvasSize; ++x) s.PSet(x, to, ColorValue(s.Point(x, from)));
}

void CopyColumn(Surface& s, int from, int to) {
    for (int y = 0; y < kCanvasSize; ++y) s.PSet(to, y, ColorValue(s.Point(from, y)));
}

void FillRow(Surface& s, int row, ColorValue c) {
    for (int x = 0; x < kCanvasSize; ++x) s.PSet(x, row, c);
}

void FillColumn(Surface& s, int column, ColorValue c) {
    for (int y = 0; y < kCanvasSize; ++y) s.PSet(column, y, c);
}

// The scratch surface holds the stretched result; the canvas takes it whole, so the ring a
// shrink leaves comes from whatever the scratch surface held before.
void TakeFromScratch(IcoEditor& ed) {
    ed.picTarget.PaintPicture(ed.picLarge.Image(), 0, 0);
    ed.picTarget.Refresh();
    RedrawEdit(ed);
}

}  // namespace

void ShiftImage(IcoEditor& ed, int direction) {
    PushUndo(ed);
    Surface& canvas = ed.picTarget;
    // The freed line's colour is read after the copy: the copy never writes that line, so it is
    // still the colour from before the move.
    switch (direction) {
        case kShiftUp:
            for (int r = 1; r <= kLast; ++r) CopyRow(canvas, r, r - 1);
            FillRow(canvas, kLast, ColorValue(canvas.Point(0, kLast)));
            break;
        case kShiftDown:
            for (int r = kLast - 1; r >= 0; --r) CopyRow(canvas, r, r + 1);
            FillRow(canvas, 0, ColorValue(canvas.Point(0, 0)));
            break;
        case kShiftRight:
            for (int c = kLast - 1; c >= 0; --c) CopyColumn(canvas, c, c + 1);
            FillColumn(canvas, 0, ColorValue(canvas.Point(0, 0)));
            break;
        case kShiftLeft:
            for (int c = 1; c <= kLast; ++c) CopyColumn(canvas, c, c - 1);
            FillColumn(canvas, kLast, ColorValue(canvas.Point(kLast, 0)));
            break;
        default:
            break;
    }
    canvas.Refresh();
    RedrawEdit(ed);
}

int DragDirection(int dragX, int dragY, double x, double y) {
    if (std::abs(dragY - y) > std::abs(dragX - x)) return dragY < y ? kShiftDown : kShiftUp;
    return dragX < x ? kShiftRight : kShiftLeft;
}

int DragPixel(double v) {
    return int(std::floor(v));
}

void Enlarge(IcoEditor& ed) {
    PushUndo(ed);
    ed.picLarge.PaintPicture(ed.picTarget.Image(), 0, 0, kCanvasSize, kCanvasSize, 1, 1,
                             kCanvasSize - 2, kCanvasSize - 2);
    TakeFromScratch(ed);
}

void Shrink(IcoEditor& ed) {
    PushUndo(ed);
    ed.picLarge.PaintPicture(ed.picTarget.Image(), 1, 1, kCanvasSize - 2, kCanvasSize - 2);
    TakeFromScratch(ed);
}

}  // namespace editor
