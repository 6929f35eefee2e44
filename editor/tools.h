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
// columns fill in what the gesture leaves open:
// - Paint: the brush, the cells one step of a stroke paints and their colours as a function of
//   that step (PaintStep: the cell under the pointer, the cell of the press, the step's number,
//   the stroke's seed, the button's colour). The stroke is kept here for every paint tool alike
//   (one snapshot, the steps counted, a seed drawn at the press), so a tool whose cells change
//   from step to step, a spray or a random dither, needs no state or column of its own.
// - Shape: the preview on the view and the figure drawn at the release.
// A new tool is a new row with at most one small function of its own: a brush (Stamp and
// Patterned make the usual ones from offsets or a colour rule) or a figure.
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

// Cells as offsets from the cell under the pointer: a brush's shape.
using Offsets = std::span<const QPoint>;
inline constexpr std::array<QPoint, 1> kOneCell{{{0, 0}}};
inline constexpr std::array<QPoint, 5> kPlus{{{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}}};

// One step of a paint stroke, as its brush sees it; cells are canvas pixels (the view's cell
// origin divided by 12), and may lie off the canvas, which leaves them out. The press is step 0
// and each move with the button held the next step. The seed is drawn at the press and is the
// same at every step of the stroke, so a brush that draws at random repeats itself exactly for
// the same seed and step.
struct PaintStep {
    QPoint cell;         // under the pointer
    QPoint start;        // the cell of the press
    int step;            // 0 at the press, then 1, 2, … at each move
    std::uint32_t seed;  // the stroke's
    ColorValue colour;   // the button's
};

// The cells one step paints, each in its own colour, in the order added: a later one over an
// earlier. Room for as many cells as the canvas has; any beyond are left out.
class Cells {
  public:
    struct Cell {
        int x, y;
        ColorValue colour;
    };
    void Add(QPoint at, ColorValue c) {
        if (count_ < room_.size()) room_[count_++] = {at.x(), at.y(), c};
    }
    const Cell* begin() const { return room_.data(); }
    const Cell* end() const { return room_.data() + count_; }
    std::size_t size() const { return count_; }

  private:
    std::size_t count_ = 0;
    std::array<Cell, kCanvasSize * kCanvasSize> room_;  // left unset: only count_ cells are read
};

// A paint tool's cells at one step of its stroke.
using Brush = void (*)(const PaintStep& step, Cells& out);

// The brushes of the table's paint tools. Stamp: the cells at the offsets in the button's
// colour. Patterned: the cell under the pointer in the colour rule gives its view origin, a
// pattern fixed to the canvas whatever the button.
template <const auto& offsets>
void Stamp(const PaintStep& s, Cells& out) {
    for (const QPoint d : offsets) out.Add(s.cell + d, s.colour);
}
template <ColorValue (*rule)(double x, double y)>
void Patterned(const PaintStep& s, Cells& out) {
    out.Add(s.cell, rule(s.cell.x() * kCell, s.cell.y() * kCell));
}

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
    // Paint: the cells of each step and their colours.
    Brush brush = nullptr;
    // Shape: the preview on the view, and the shape drawn on the canvas in the release's colour.
    Preview preview = {};
    Figure shape = nullptr;
};

// The rows of each gesture, with the columns it reads.
constexpr ToolInfo PaintTool(const char16_t* tooltip, const char* picture, Brush brush) {
    return {.tooltip = tooltip, .picture = picture, .gesture = Gesture::Paint, .brush = brush};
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
    PaintTool(u"エンピツ", "tool_pencil", Stamp<kOneCell>),
    PaintTool(u"ブラシ", "tool_brush", Stamp<kPlus>),
    FillTool(u"塗りつぶし", "tool_fill"),
    ShapeTool(u"直線", "tool_line", NearCellCorner(Inverted<StraightLine>), StraightLine),
    ShapeTool(u"四角形", "tool_rect", NearCellCorner(FocusRect), BoxOutline),
    ShapeTool(u"四角塗りつぶし", "tool_rectfill", NearCellCorner(FocusRect), BoxFilled),
    ShapeTool(u"円形", "tool_ellipse", Inverted<EllipseOutline>, EllipseOutline),
    ShapeTool(u"円形塗りつぶし", "tool_ellipsefill", Inverted<EllipseOutline>, EllipseFilled),
    PaintTool(u"茶色", "tool_dither_red_yellow", Patterned<DitherRedYellow>),
    PaintTool(u"濃い茶色", "tool_dither_red_face", Patterned<DitherRedFace>),
};

// A table of tools: kTools, or one a test brings.
using Tools = std::span<const ToolInfo>;

// The row of tool number toolNo; none for a number without a row.
constexpr const ToolInfo* FindTool(int toolNo, Tools tools = kTools) {
    return toolNo >= 1 && std::size_t(toolNo) <= tools.size() ? &tools[std::size_t(toolNo - 1)]
                                                              : nullptr;
}
// The tool number of row index.
constexpr std::int16_t ToolNoOf(std::size_t index) {
    return std::int16_t(index + 1);
}

// What the tools need from the window: the colours of the two buttons (read at each press and
// release) and the document's changed flag; and the table ToolNo picks from.
struct ToolEnv {
    ColorValue left;
    ColorValue right;
    bool* modified;
    Tools tools = kTools;
};

// A press begins a stroke: a paint tool's first step, a shape's anchor. It takes the stroke's
// snapshot, except with Alt alone (shift 4).
void EditMouseDown(IcoEditor& ed, const ToolEnv& env, int button, int shift, double x, double y);
// A move; does nothing without a button held. With a paint tool it is the stroke's next step.
void EditMouseMove(IcoEditor& ed, const ToolEnv& env, int button, int shift, double x, double y);
void EditMouseUp(IcoEditor& ed, const ToolEnv& env, int button, int shift, double x, double y);

// The 12×12 view cells of the cells, each in its colour, then their canvas pixels.
void PaintCells(IcoEditor& ed, const Cells& cells);
// The same for the cells at the offsets around the cell with view origin (x, y), in colour c;
// the brush tool's plus is five cells, the pencil's one.
void DrawBrush(IcoEditor& ed, double x, double y, ColorValue c, Offsets offsets);
// Floods from (px, py) with DrawColor every connected pixel of surfaceColor.
void FillArea(IcoEditor& ed, Surface& surface, double px, double py, ColorValue surfaceColor);

}  // namespace editor
