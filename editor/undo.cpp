#include "undo.h"

#include <limits>

#include "editview.h"

namespace editor {

void PushUndo(IcoEditor& ed) {
    const int n = ed.UndoCount;
    // Creates slot n, or uses the one left there from before.
    ed.picUndo.Store(n, ed.picTarget.Pixels());
    // The count is 16 bits: at its limit it stays, and the next push reuses the same slot.
    if (n < std::numeric_limits<std::int16_t>::max()) ed.UndoCount = std::int16_t(n + 1);
}

void PopUndo(IcoEditor& ed) {
    const int n = ed.UndoCount;
    if (n <= 0) return;
    ed.UndoCount = std::int16_t(n - 1);
    if (const std::optional<QImage> snapshot = ed.picUndo.Picture(n - 1))
        ed.picTarget.SetPicture(*snapshot);
    RedrawEdit(ed);
    // Slot 0 stays; the next push overwrites it.
    ed.picUndo.Remove(n - 1);
}

void ResetUndo(IcoEditor& ed) {
    ed.picUndo.Clear();
    ed.UndoCount = 0;
}

}  // namespace editor
