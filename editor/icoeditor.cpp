#include "icoeditor.h"

namespace editor {

IcoEditor::IcoEditor() {
    InitSurfaces();
}

namespace {

// In place, so that whoever shows the surface keeps showing it.
void Reset(Surface& s, int size, ColorValue back) {
    s.Resize(size, size);
    s.SetPicture(QImage());
    s.SetBackColor(back);
    s.SetDrawMode(Surface::DrawMode::Copy);
    s.SetFillStyle(Surface::FillStyle::Transparent);
}

}  // namespace

void IcoEditor::InitSurfaces() {
    Reset(picTarget, kCanvasSize, RGB(255, 255, 255));
    picUndo.Clear();
    picRedo.Clear();
    RedoCount = 0;
    Reset(picLarge, kCanvasSize, RGB(255, 255, 255));
    Reset(picEdit, kViewSize, RGB(255, 255, 255));
    TransColor = kInactiveTitleBar;
}

}  // namespace editor
