#include "undo.h"

#include <limits>

#include "editview.h"

namespace editor {

void PushUndo(IcoEditor& ed) {
    const int n = ed.UndoCount;
    if (n > 0 && std::size_t(n) >= ed.picUndo.size()) ed.picUndo.resize(std::size_t(n) + 1);
    // A slot left over from before is used as it is.
    ed.picUndo[std::size_t(n)] = ed.picTarget.Image();
    // The count is 16 bits: at its limit it stays, and the next push reuses the same slot.
    if (n < std::numeric_limits<std::int16_t>::max()) ed.UndoCount = std::int16_t(n + 1);
}

void PopUndo(IcoEditor& ed) {
    const int n = ed.UndoCount;
    if (n <= 0) return;
    ed.UndoCount = std::int16_t(n - 1);
    const std::size_t slot = std::size_t(n - 1);
    if (slot < ed.picUndo.size() && ed.picUndo[slot]) ed.picTarget.SetPicture(*ed.picUndo[slot]);
    RedrawEdit(ed);
    // Slot 0 stays; the next push overwrites it.
    if (slot > 0 && slot < ed.picUndo.size()) {
        ed.picUndo[slot].reset();
        while (ed.picUndo.size() > 1 && !ed.picUndo.back()) ed.picUndo.pop_back();
    }
}

void ResetUndo(IcoEditor& ed) {
    ed.picUndo.resize(1);
    ed.picUndo[0] = QImage();
    ed.UndoCount = 0;
}

}  // namespace editor
