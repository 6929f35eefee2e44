#pragma once

#include <QString>
#include <array>

#include "icoeditor.h"

// The ten drawing tools, driven by the press, drag and release of the edit view. Positions are
// edit-view pixels; buttons and modifiers are masks (button 1 left, 2 right, 4 middle; shift 1
// Shift, 2 Ctrl, 4 Alt).
namespace editor {

enum class Gesture {
    Paint,  // paints the cell under the pointer at the press and at every move
    Fill,   // fills at the press
    Shape,  // previews while dragging, draws on the canvas at the release
};

struct ToolInfo {
    const char16_t* tooltip;
    Gesture gesture;
};

// Indexed by ToolNo − 1.
inline constexpr std::array<ToolInfo, 10> kTools{{
    {u"エンピツ", Gesture::Paint},        // 1 pencil: one cell
    {u"ブラシ", Gesture::Paint},          // 2 brush: a plus of five cells
    {u"塗りつぶし", Gesture::Fill},       // 3 flood fill
    {u"直線", Gesture::Shape},            // 4 line
    {u"四角形", Gesture::Shape},          // 5 rectangle outline
    {u"四角塗りつぶし", Gesture::Shape},  // 6 filled rectangle
    {u"円形", Gesture::Shape},            // 7 ellipse outline
    {u"円形塗りつぶし", Gesture::Shape},  // 8 filled ellipse
    {u"茶色", Gesture::Paint},            // 9 dither: red and yellow
    {u"濃い茶色", Gesture::Paint},        // 10 dither: red and button face
}};

// What the tools need from the window: the colours of the two buttons (read at each press and
// release) and the document's changed flag.
struct ToolEnv {
    ColorValue left;
    ColorValue right;
    bool* modified;
};

void EditMouseDown(IcoEditor& ed, const ToolEnv& env, int button, int shift, double x, double y);
// A move; does nothing without a button held.
void EditMouseMove(IcoEditor& ed, const ToolEnv& env, int button, int shift, double x, double y);
void EditMouseUp(IcoEditor& ed, const ToolEnv& env, int button, int shift, double x, double y);

// Five 12×12 cells in a plus around (x, y) on the view, five pixels on the canvas.
void DrawBrush(IcoEditor& ed, double x, double y, ColorValue c);
// Floods from (px, py) with DrawColor every connected pixel of surfaceColor.
void FillArea(IcoEditor& ed, Surface& surface, double px, double py, ColorValue surfaceColor);
// The ellipse between StartPt and EndPt: 0 the inverted preview on the view, 1 the outline on
// the canvas, 2 the filled ellipse on the canvas.
void DrawEllipse(IcoEditor& ed, int mode);
// Colours of the two dither brushes, by the cell's position alone.
ColorValue DitherRedYellow(double x, double y);
ColorValue DitherRedFace(double x, double y);

}  // namespace editor
