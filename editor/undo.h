#pragma once

#include "icoeditor.h"

// The undo history: whole-canvas snapshots in numbered slots, newest last. There is no redo.
namespace editor {

// Takes a snapshot of the canvas. The count stops at 32,767; a snapshot beyond that still
// lands in the next slot, where the next push overwrites it.
void PushUndo(IcoEditor& ed);
// Puts the newest snapshot back as the canvas's background picture (a later Cls shows it
// again), repaints the edit view and drops the snapshot. Does nothing when the history is empty.
void PopUndo(IcoEditor& ed);
// Forgets every snapshot.
void ResetUndo(IcoEditor& ed);

}  // namespace editor
