#pragma once

#include <QPoint>
#include <QPointF>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "icoeditor.h"

// The drawing tools, driven by the press, drag and release of the edit view. Positions are
// edit-view pixels; buttons and modifiers are masks (button 1 left, 2 right, 4 middle; shift 1
// Shift, 2 Ctrl, 4 Alt).
//
// A tool is a row of kTools. Its gesture says what press, drag and release do; the other
// columns fill in what the gesture leaves open. A new tool is a new row, with at most one small
// function of its own (a colour rule or a figure).
namespace editor {

enum class Gesture {
    Paint,  // paints its cells at the press and again at every move; a stroke is one snapshot
    Fill,   // floods the region under the pointer at the press
    Shape,  // anchors at the press, previews while dragging, draws on the canvas at the release
};

// A figure between the points a and b of a surface, in colour c. The same function draws a
// shape on the canvas at the release and, wrapped in Inverted, its preview on the view. A preview
// is erased by drawing it again, so a figure must cover each pixel once: build it from one call
// of a Surface primitive (Line, Polyline, Circle), never from several that share pixels.
using Figure = void (*)(Surface& s, QPointF a, QPointF b, ColorValue c);

// The cells a paint tool covers, as offsets in cells from the cell under the pointer.
using Cells = std::span<const QPoint>;
inline constexpr std::array<QPoint, 1> kOneCell{{{0, 0}}};
inline constexpr std::array<QPoint, 5> kPlus{{{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}}};

// Where a shape tool previews: a figure drawn on the view between the anchor and the moving end,
// both shifted by offset from their cell's origin. It must invert what it covers, so that
// drawing it again erases it. A figure alone previews at the cell origins.
struct Preview {
    constexpr Preview(Figure f = nullptr, QPointF at = {}) : draw(f), offset(at) {}
    Figure draw;
    QPointF offset;
};

struct ToolInfo {
    const char16_t* tooltip;
    const char* picture;  // the button's picture, by its resource name
    Gesture gesture;
    // Paint: the cells, and their colour from the view origin (x, y) of the cell under the
    // pointer; without a colour rule they take the button's colour.
    Cells cells = {};
    ColorValue (*cellColor)(double x, double y) = nullptr;
    // Shape: the preview on the view, and the shape drawn on the canvas in the release's colour.
    Preview preview = {};
    Figure shape = nullptr;
};

// The rows of each gesture, with the columns it reads.
constexpr ToolInfo PaintTool(const char16_t* tooltip, const char* picture, Cells cells,
                             ColorValue (*cellColor)(double x, double y) = nullptr) {
    return {.tooltip = tooltip,
            .picture = picture,
            .gesture = Gesture::Paint,
            .cells = cells,
            .cellColor = cellColor};
}
constexpr ToolInfo FillTool(const char16_t* tooltip, const char* picture) {
    return {.tooltip = tooltip, .picture = picture, .gesture = Gesture::Fill};
}
constexpr ToolInfo ShapeTool(const char16_t* tooltip, const char* picture, Preview preview,
                             Figure shape) {
    return {.tooltip = tooltip,
            .picture = picture,
            .gesture = Gesture::Shape,
            .preview = preview,
            .shape = shape};
}

// Figures of the shape tools.
void StraightLine(Surface& s, QPointF a, QPointF b, ColorValue c);
void BoxOutline(Surface& s, QPointF a, QPointF b, ColorValue c);
void BoxFilled(Surface& s, QPointF a, QPointF b, ColorValue c);
// The ellipse round the middle of a and b: the radius is half the larger of the two extents,
// the aspect their signed ratio (1 when a and b share a column).
void EllipseOutline(Surface& s, QPointF a, QPointF b, ColorValue c);
void EllipseFilled(Surface& s, QPointF a, QPointF b, ColorValue c);
// Dotted exclusive-or rectangle; its edges are rounded (halves to even) and kept in the order
// given, so a drag up or left passes right < left.
void FocusRect(Surface& s, QPointF a, QPointF b, ColorValue c);
// The figure in invert mode, where the colour does not matter. The mode stays until the next
// RedrawEdit.
template <Figure draw>
void Inverted(Surface& s, QPointF a, QPointF b, ColorValue c) {
    s.SetDrawMode(Surface::DrawMode::Invert);
    draw(s, a, b, c);
}

// Colours of the two dither brushes, by the cell's position alone: red where the cell's column
// and row are both even or both odd.
ColorValue DitherRedYellow(double x, double y);
ColorValue DitherRedFace(double x, double y);

// The line and rectangle previews join points 10 pixels right of and below the cell origins.
constexpr Preview NearCellCorner(Figure f) {
    return Preview(f, QPointF(10, 10));
}

// Row ToolNo − 1 describes tool ToolNo.
inline constexpr std::array kTools{
    PaintTool(u"エンピツ", "tool_pencil", kOneCell),
    PaintTool(u"ブラシ", "tool_brush", kPlus),
    FillTool(u"塗りつぶし", "tool_fill"),
    ShapeTool(u"直線", "tool_line", NearCellCorner(Inverted<StraightLine>), StraightLine),
    ShapeTool(u"四角形", "tool_rect", NearCellCorner(FocusRect), BoxOutline),
    ShapeTool(u"四角塗りつぶし", "tool_rectfill", NearCellCorner(FocusRect), BoxFilled),
    ShapeTool(u"円形", "tool_ellipse", Inverted<EllipseOutline>, EllipseOutline),
    ShapeTool(u"円形塗りつぶし", "tool_ellipsefill", Inverted<EllipseOutline>, EllipseFilled),
    PaintTool(u"茶色", "tool_dither_red_yellow", kOneCell, DitherRedYellow),
    PaintTool(u"濃い茶色", "tool_dither_red_face", kOneCell, DitherRedFace),
};

// The row of tool number toolNo; none for a number without a row.
constexpr const ToolInfo* FindTool(int toolNo) {
    return toolNo >= 1 && toolNo <= int(kTools.size()) ? &kTools[std::size_t(toolNo - 1)] : nullptr;
}
// The tool number of row index.
constexpr std::int16_t ToolNoOf(std::size_t index) {
    return std::int16_t(index + 1);
}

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

// The 12×12 view cells at the offsets around the cell with view origin (x, y), then their canvas
// pixels; the brush tool's plus is five cells, the pencil's one.
void DrawBrush(IcoEditor& ed, double x, double y, ColorValue c, Cells cells);
// Floods from (px, py) with DrawColor every connected pixel of surfaceColor.
void FillArea(IcoEditor& ed, Surface& surface, double px, double py, ColorValue surfaceColor);

}  // namespace editor
