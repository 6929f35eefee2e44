#include "tools.h"

#include <cmath>

#include "editview.h"
#include "undo.h"

namespace editor {

namespace {

ColorValue ButtonColor(const ToolEnv& env, int button) {
    return button == 1 ? env.left : env.right;
}

QPointF Cell(const IcoEditor& ed) {
    return QPointF(ed.CellX, ed.CellY);
}

// Draws the tool's preview between the anchor and the moving end, or erases the one there.
void DrawPreview(IcoEditor& ed, const ToolInfo& tool) {
    const Preview& p = tool.preview;
    p.draw(ed.picEdit, ed.StartPt + p.offset, ed.EndPt + p.offset, 0);
    ed.picEdit.Refresh();
}

// One step of the stroke under way: the tool's cells, then the grid mended over them.
void PaintStrokeStep(IcoEditor& ed, const ToolInfo& tool) {
    const PaintStroke& stroke = ed.stroke;
    Cells cells;
    tool.brush({.cell = QPoint(ed.CellX / kCell, ed.CellY / kCell),
                .start = stroke.start,
                .step = stroke.step,
                .seed = stroke.seed,
                .colour = ed.DrawColor},
               cells);
    PaintCells(ed, cells);
    DrawGrid(ed);
}

// A stroke begins at the press: step 0 at the cell snapped to, with the next seed. The seeds
// follow a full-period linear congruential sequence, so strokes in a row never share one.
void BeginStroke(IcoEditor& ed) {
    PaintStroke& stroke = ed.stroke;
    stroke.start = QPoint(ed.CellX / kCell, ed.CellY / kCell);
    stroke.step = 0;
    stroke.seed = stroke.nextSeed;
    stroke.nextSeed = stroke.nextSeed * 747796405u + 2891336453u;
}

bool SameParity(double x, double y) {
    return (int(std::floor(x / kCell)) + int(std::floor(y / kCell))) % 2 == 0;
}

// Circle takes the radius along the longer axis and the signed ratio of the two.
void Ellipse(Surface& s, QPointF a, QPointF b, ColorValue c) {
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double r = std::abs(dx) > std::abs(dy) ? std::abs(dx) / 2 : std::abs(dy) / 2;
    const double aspect = b.x() == a.x() ? 1.0 : dy / dx;
    s.Circle(a.x() + dx / 2, a.y() + dy / 2, r, c, aspect);
}

}  // namespace

void EditMouseDown(IcoEditor& ed, const ToolEnv& env, int button, int shift, double x, double y) {
    // With Alt alone no snapshot: the rule from when each move replayed the press with shift 4,
    // kept for the press itself. It is a change all the same: what was undone is not redone.
    if (shift != 4) {
        PushUndo(ed);
    } else {
        ResetRedo(ed);
    }
    SnapCell(ed, x, y);
    ed.DrawColor = ButtonColor(env, button);
    if (const ToolInfo* tool = FindTool(ed.ToolNo, env.tools)) {
        switch (tool->gesture) {
            case Gesture::Paint:
                BeginStroke(ed);
                PaintStrokeStep(ed, *tool);
                break;
            case Gesture::Fill: {
                // The probe reads the pixel under the pointer itself, not the snapped cell.
                const std::int64_t probe = ed.picTarget.Point(x / kCell, y / kCell);
                if (probe >= 0)
                    FillArea(ed, ed.picTarget, ed.CellX / kCell, ed.CellY / kCell,
                             ColorValue(probe));
                RedrawEdit(ed);
                break;
            }
            case Gesture::Shape:
                ed.StartPt = ed.EndPt = Cell(ed);
                break;
        }
    }
    ed.picTarget.Refresh();
    *env.modified = true;  // every press counts, even one that changed nothing
}

void EditMouseMove(IcoEditor& ed, const ToolEnv& env, int button, int, double x, double y) {
    if (button == 0) return;
    SnapCell(ed, x, y);
    const ToolInfo* tool = FindTool(ed.ToolNo, env.tools);
    if (!tool) return;
    switch (tool->gesture) {
        case Gesture::Paint:
            // The press's work again, as the stroke's next step and without a snapshot.
            ed.DrawColor = ButtonColor(env, button);
            ++ed.stroke.step;
            PaintStrokeStep(ed, *tool);
            ed.picTarget.Refresh();
            *env.modified = true;
            break;
        case Gesture::Fill:
            break;
        case Gesture::Shape:
            DrawPreview(ed, *tool);  // erases the old one
            ed.EndPt = Cell(ed);
            DrawPreview(ed, *tool);
            break;
    }
}

// The shape ends at the cell of the last move: the release itself does not snap.
void EditMouseUp(IcoEditor& ed, const ToolEnv& env, int button, int, double, double) {
    ed.DrawColor = ButtonColor(env, button);
    const ToolInfo* tool = FindTool(ed.ToolNo, env.tools);
    if (!tool || tool->gesture != Gesture::Shape) return;
    tool->shape(ed.picTarget, ed.StartPt / kCell, ed.EndPt / kCell, ed.DrawColor);
    RedrawEdit(ed);
}

void PaintCells(IcoEditor& ed, const Cells& cells) {
    for (const Cells::Cell& cell : cells) {
        const double vx = cell.x * kCell, vy = cell.y * kCell;
        ed.picEdit.Line(vx, vy, vx + kCell, vy + kCell, cell.colour, Surface::Box::Filled);
    }
    for (const Cells::Cell& cell : cells) ed.picTarget.PSet(cell.x, cell.y, cell.colour);
}

void DrawBrush(IcoEditor& ed, double x, double y, ColorValue c, Offsets offsets) {
    Cells cells;
    const QPoint at(int(std::floor(x / kCell)), int(std::floor(y / kCell)));
    for (const QPoint d : offsets) cells.Add(at + d, c);
    PaintCells(ed, cells);
}

void FillArea(IcoEditor& ed, Surface& surface, double px, double py, ColorValue surfaceColor) {
    surface.SetFillStyle(Surface::FillStyle::Solid);
    surface.SetFillColor(ed.DrawColor);
    surface.FloodFill(int(std::nearbyint(px)), int(std::nearbyint(py)), surfaceColor);
    surface.Refresh();
}

void StraightLine(Surface& s, QPointF a, QPointF b, ColorValue c) {
    s.Line(a.x(), a.y(), b.x(), b.y(), c);
}

void BoxOutline(Surface& s, QPointF a, QPointF b, ColorValue c) {
    s.SetFillStyle(Surface::FillStyle::Transparent);
    s.Line(a.x(), a.y(), b.x(), b.y(), c, Surface::Box::Outline);
}

void BoxFilled(Surface& s, QPointF a, QPointF b, ColorValue c) {
    s.Line(a.x(), a.y(), b.x(), b.y(), c, Surface::Box::Filled);
}

void EllipseOutline(Surface& s, QPointF a, QPointF b, ColorValue c) {
    s.SetFillStyle(Surface::FillStyle::Transparent);
    Ellipse(s, a, b, c);
}

void EllipseFilled(Surface& s, QPointF a, QPointF b, ColorValue c) {
    s.SetFillStyle(Surface::FillStyle::Solid);
    s.SetFillColor(c);
    Ellipse(s, a, b, c);
    s.SetFillStyle(Surface::FillStyle::Transparent);
}

void FocusRect(Surface& s, QPointF a, QPointF b, ColorValue) {
    // nearbyint rounds halves to even in the default rounding mode.
    s.DrawFocusRect(int(std::nearbyint(a.x())), int(std::nearbyint(a.y())),
                    int(std::nearbyint(b.x())), int(std::nearbyint(b.y())));
}

ColorValue DitherRedYellow(double x, double y) {
    return SameParity(x, y) ? RGB(255, 0, 0) : RGB(255, 255, 0);
}

ColorValue DitherRedFace(double x, double y) {
    return SameParity(x, y) ? RGB(255, 0, 0) : kButtonFace;
}

}  // namespace editor
