#pragma once

#include <QPoint>
#include <QPointF>
#include <array>
#include <cstdint>

#include "color.h"
#include "surface.h"
#include "undohistory.h"

namespace editor {

constexpr int kCanvasSize = 32;  // the icon is 32×32 pixels
constexpr int kCell = 12;        // one canvas pixel is a 12×12 cell of the edit view
constexpr int kViewSize = kCanvasSize * kCell;  // 384: the edit view's drawing area

// The paint stroke under way, or the last one (tools.h): where it began, how far it has come
// and its seed, which a brush that draws at random draws from.
struct PaintStroke {
    QPoint start;                // the canvas cell of its press
    int step = 0;                // 0 at the press, one more at each move
    std::uint32_t seed = 0;      // taken from nextSeed at the press
    std::uint32_t nextSeed = 1;  // the next stroke's; each press moves it on
};

// The editor's document and working state: the canvas, the edit view, the hidden surfaces and
// the values the tools share. The window owns one; tests and benchmarks build their own.
struct IcoEditor {
    IcoEditor();

    std::int16_t ToolNo = 1;                    // current tool, 1..10
    std::int16_t UndoCount = 0;                 // snapshots held
    std::int16_t RedoCount = 0;                 // undone canvases that can be redone
    ColorValue DrawColor = 0;                   // colour of the press or release being handled
    QPointF StartPt, EndPt;                     // shape anchor and moving end, edit-view pixels
    ColorValue TransColor = kInactiveTitleBar;  // the key colour, transparent in saved icons
    std::array<ColorValue, 16> PalColors{};     // the palette, filled by the window's layout
    std::int16_t CellX = 0, CellY = 0;          // origin of the cell last snapped to
    PaintStroke stroke;                         // the paint tools' stroke

    Surface picTarget{kCanvasSize, kCanvasSize};  // the canvas: the document itself
    Surface picEdit{kViewSize, kViewSize};        // the magnified edit view
    Surface picLarge{kCanvasSize, kCanvasSize};   // scratch of enlarge and shrink, never cleared
    // Snapshot slots of the undo history. Slot 0 always exists (with an empty picture until the
    // first snapshot); the others come and go with the history.
    UndoHistory picUndo;
    // The canvases undos took away, newest last, until the next change (undo.h).
    UndoHistory picRedo;

    // Puts the surfaces into their start-up state: white canvas and scratch surfaces, one empty
    // snapshot slot, the key colour.
    void InitSurfaces();
};

}  // namespace editor
