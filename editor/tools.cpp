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
    // Moves replay the press with shift 4, so a stroke takes one snapshot.
    if (shift != 4) PushUndo(ed);
    SnapCell(ed, x, y);
    ed.DrawColor = ButtonColor(env, button);
    if (const ToolInfo* tool = FindTool(ed.ToolNo)) {
        switch (tool->gesture) {
            case Gesture::Paint: {
                const ColorValue c =
                    tool->cellColor ? tool->cellColor(ed.CellX, ed.CellY) : ed.DrawColor;
                DrawBrush(ed, ed.CellX, ed.CellY, c, tool->cells);
                DrawGrid(ed);
                break;
            }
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
    const ToolInfo* tool = FindTool(ed.ToolNo);
    if (!tool) return;
    switch (tool->gesture) {
        case Gesture::Paint:
            EditMouseDown(ed, env, button, 4, x, y);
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
    const ToolInfo* tool = FindTool(ed.ToolNo);
    if (!tool || tool->gesture != Gesture::Shape) return;
    tool->shape(ed.picTarget, ed.StartPt / kCell, ed.EndPt / kCell, ed.DrawColor);
    RedrawEdit(ed);
}

void DrawBrush(IcoEditor& ed, double x, double y, ColorValue c, Cells cells) {
    for (const QPoint d : cells) {
        const double vx = x + d.x() * kCell, vy = y + d.y() * kCell;
        ed.picEdit.Line(vx, vy, vx + kCell, vy + kCell, c, Surface::Box::Filled);
    }
    for (const QPoint d : cells) ed.picTarget.PSet(x / kCell + d.x(), y / kCell + d.y(), c);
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
