#include "tools.h"

#include <cmath>

#include "editview.h"
#include "undo.h"

namespace editor {

namespace {

// Paints one cell of the view and its canvas pixel.
void PaintCell(IcoEditor& ed, ColorValue c) {
    ed.picEdit.Line(ed.CellX, ed.CellY, ed.CellX + kCell, ed.CellY + kCell, c,
                    Surface::Box::Filled);
    ed.picTarget.PSet(ed.CellX / kCell, ed.CellY / kCell, c);
}

ColorValue ButtonColor(const ToolEnv& env, int button) {
    return button == 1 ? env.left : env.right;
}

QPointF Cell(const IcoEditor& ed) {
    return QPointF(ed.CellX, ed.CellY);
}

// The previews join points 10 pixels right of and below the cell origins.
constexpr QPointF kPreviewOffset(10, 10);

void PreviewLine(IcoEditor& ed) {
    const QPointF a = ed.StartPt + kPreviewOffset, b = ed.EndPt + kPreviewOffset;
    RubberLine(ed, a.x(), a.y(), b.x(), b.y());
}

void PreviewRect(IcoEditor& ed) {
    const QPointF a = ed.StartPt + kPreviewOffset, b = ed.EndPt + kPreviewOffset;
    RubberRect(ed, a.x(), a.y(), b.x(), b.y());
}

bool SameParity(double x, double y) {
    return (int(std::floor(x / kCell)) + int(std::floor(y / kCell))) % 2 == 0;
}

}  // namespace

void EditMouseDown(IcoEditor& ed, const ToolEnv& env, int button, int shift, double x, double y) {
    // Moves replay the press with shift 4, so a stroke takes one snapshot.
    if (shift != 4) PushUndo(ed);
    SnapCell(ed, x, y);
    ed.DrawColor = ButtonColor(env, button);
    switch (ed.ToolNo) {
        case 1:
            PaintCell(ed, ed.DrawColor);
            DrawGrid(ed);
            break;
        case 2:
            DrawBrush(ed, ed.CellX, ed.CellY, ed.DrawColor);
            DrawGrid(ed);
            break;
        case 3: {
            // The probe reads the pixel under the pointer itself, not the snapped cell.
            const std::int64_t probe = ed.picTarget.Point(x / kCell, y / kCell);
            if (probe >= 0)
                FillArea(ed, ed.picTarget, ed.CellX / kCell, ed.CellY / kCell, ColorValue(probe));
            RedrawEdit(ed);
            break;
        }
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
            ed.StartPt = ed.EndPt = Cell(ed);
            break;
        case 9:
            PaintCell(ed, DitherRedYellow(ed.CellX, ed.CellY));
            DrawGrid(ed);
            break;
        case 10:
            PaintCell(ed, DitherRedFace(ed.CellX, ed.CellY));
            DrawGrid(ed);
            break;
        default:
            break;
    }
    ed.picTarget.Refresh();
    *env.modified = true;  // every press counts, even one that changed nothing
}

void EditMouseMove(IcoEditor& ed, const ToolEnv& env, int button, int, double x, double y) {
    if (button == 0) return;
    SnapCell(ed, x, y);
    switch (ed.ToolNo) {
        case 1:
        case 2:
        case 9:
        case 10:
            EditMouseDown(ed, env, button, 4, x, y);
            break;
        case 4:
            PreviewLine(ed);  // erases the old preview
            ed.EndPt = Cell(ed);
            PreviewLine(ed);
            break;
        case 5:
        case 6:
            PreviewRect(ed);
            ed.EndPt = Cell(ed);
            PreviewRect(ed);
            break;
        case 7:
        case 8:
            DrawEllipse(ed, 0);
            ed.EndPt = Cell(ed);
            DrawEllipse(ed, 0);
            break;
        default:
            break;
    }
}

// The shape ends at the cell of the last move: the release itself does not snap.
void EditMouseUp(IcoEditor& ed, const ToolEnv& env, int button, int, double, double) {
    ed.DrawColor = ButtonColor(env, button);
    const QPointF s = ed.StartPt / kCell, e = ed.EndPt / kCell;
    Surface& canvas = ed.picTarget;
    switch (ed.ToolNo) {
        case 4:
            canvas.Line(s.x(), s.y(), e.x(), e.y(), ed.DrawColor);
            RedrawEdit(ed);
            break;
        case 5:
            canvas.SetFillStyle(Surface::FillStyle::Transparent);
            canvas.Line(s.x(), s.y(), e.x(), e.y(), ed.DrawColor, Surface::Box::Outline);
            RedrawEdit(ed);
            break;
        case 6:
            canvas.Line(s.x(), s.y(), e.x(), e.y(), ed.DrawColor, Surface::Box::Filled);
            RedrawEdit(ed);
            break;
        case 7:
            DrawEllipse(ed, 1);
            break;
        case 8:
            DrawEllipse(ed, 2);
            break;
        default:
            break;
    }
}

void DrawBrush(IcoEditor& ed, double x, double y, ColorValue c) {
    static constexpr int kPlus[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto& d : kPlus) {
        const double vx = x + d[0] * kCell, vy = y + d[1] * kCell;
        ed.picEdit.Line(vx, vy, vx + kCell, vy + kCell, c, Surface::Box::Filled);
    }
    for (const auto& d : kPlus) ed.picTarget.PSet(x / kCell + d[0], y / kCell + d[1], c);
    ed.picTarget.Refresh();
}

void FillArea(IcoEditor& ed, Surface& surface, double px, double py, ColorValue surfaceColor) {
    surface.SetFillStyle(Surface::FillStyle::Solid);
    surface.SetFillColor(ed.DrawColor);
    surface.FloodFill(int(std::nearbyint(px)), int(std::nearbyint(py)), surfaceColor);
    surface.Refresh();
}

void DrawEllipse(IcoEditor& ed, int mode) {
    ed.picEdit.SetDrawMode(Surface::DrawMode::Invert);
    const double sx = ed.StartPt.x(), sy = ed.StartPt.y();
    const double dx = ed.EndPt.x() - sx, dy = ed.EndPt.y() - sy;
    const double r = std::abs(dx) > std::abs(dy) ? std::abs(dx) / 2 : std::abs(dy) / 2;
    const double aspect = ed.EndPt.x() == sx ? 1.0 : dy / dx;
    const double cx = sx + dx / 2, cy = sy + dy / 2;
    Surface& canvas = ed.picTarget;
    switch (mode) {
        case 0:
            ed.picEdit.Circle(cx, cy, r, 0, aspect);
            ed.picEdit.Refresh();
            break;
        case 1:
            canvas.SetFillStyle(Surface::FillStyle::Transparent);
            canvas.Circle(cx / kCell, cy / kCell, r / kCell, ed.DrawColor, aspect);
            RedrawEdit(ed);
            break;
        case 2:
            canvas.SetFillStyle(Surface::FillStyle::Solid);
            canvas.SetFillColor(ed.DrawColor);
            canvas.Circle(cx / kCell, cy / kCell, r / kCell, ed.DrawColor, aspect);
            canvas.SetFillStyle(Surface::FillStyle::Transparent);
            RedrawEdit(ed);
            break;
        default:
            break;
    }
    canvas.Refresh();
}

ColorValue DitherRedYellow(double x, double y) {
    return SameParity(x, y) ? RGB(255, 0, 0) : RGB(255, 255, 0);
}

ColorValue DitherRedFace(double x, double y) {
    return SameParity(x, y) ? RGB(255, 0, 0) : kButtonFace;
}

}  // namespace editor
