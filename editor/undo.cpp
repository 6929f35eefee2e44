#include "undo.h"

#include <limits>

#include "editview.h"

namespace editor {

namespace {

// Pushes the canvas onto a history: creates slot count, or uses the one left there from before.
// The count is 16 bits: at its limit it stays, and the next push reuses the same slot.
void Push(UndoHistory& history, std::int16_t& count, const Surface& canvas) {
    const int n = count;
    history.Store(n, canvas.Pixels());
    if (n < std::numeric_limits<std::int16_t>::max()) count = std::int16_t(n + 1);
}

// Puts the newest picture of a history back on the canvas, repaints the view and drops it.
void Pop(IcoEditor& ed, UndoHistory& history, std::int16_t& count) {
    const int n = count;
    if (n <= 0) return;
    count = std::int16_t(n - 1);
    if (const std::optional<QImage> snapshot = history.Picture(n - 1))
        ed.picTarget.SetPicture(*snapshot);
    RedrawEdit(ed);
    // Slot 0 stays; the next push overwrites it.
    history.Remove(n - 1);
}

}  // namespace

void PushUndo(IcoEditor& ed) {
    Push(ed.picUndo, ed.UndoCount, ed.picTarget);
    ResetRedo(ed);
}

void PopUndo(IcoEditor& ed) {
    if (ed.UndoCount <= 0) return;
    Push(ed.picRedo, ed.RedoCount, ed.picTarget);
    Pop(ed, ed.picUndo, ed.UndoCount);
}

void PopRedo(IcoEditor& ed) {
    if (ed.RedoCount <= 0) return;
    Push(ed.picUndo, ed.UndoCount, ed.picTarget);
    Pop(ed, ed.picRedo, ed.RedoCount);
}

void ResetRedo(IcoEditor& ed) {
    if (ed.RedoCount == 0 && ed.picRedo.RowsHeld() == 0) return;  // every press comes here
    ed.picRedo.Clear();
    ed.RedoCount = 0;
}

void ResetUndo(IcoEditor& ed) {
    ed.picUndo.Clear();
    ed.UndoCount = 0;
    ResetRedo(ed);
}

}  // namespace editor
