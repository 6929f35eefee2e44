#pragma once

#include "icoeditor.h"

// The undo history: whole-canvas snapshots in numbered slots, newest last. Beside it, the redo
// history: the canvases that undos took away, newest last, kept the same way (UndoHistory) and
// bounded by the same 16-bit count, until the next change forgets them.
namespace editor {

// Takes a snapshot of the canvas before a change, and forgets what could be redone. The count
// stops at 32,767; a snapshot beyond that still lands in the next slot, where the next push
// overwrites it.
void PushUndo(IcoEditor& ed);
// Puts the newest snapshot back as the canvas's background picture (a later Cls shows it
// again), repaints the edit view and drops the snapshot; the canvas it replaced can be redone.
// Does nothing when the history is empty.
void PopUndo(IcoEditor& ed);
// Takes the last undo back: the canvas it replaced is put back as PopUndo puts a snapshot back,
// and the canvas it replaces can be undone again. Does nothing when there is nothing to redo.
void PopRedo(IcoEditor& ed);
// Forgets what could be redone, as every change does (PushUndo does it itself).
void ResetRedo(IcoEditor& ed);
// Forgets every snapshot, and what could be redone.
void ResetUndo(IcoEditor& ed);

}  // namespace editor
