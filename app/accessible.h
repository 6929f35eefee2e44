#pragma once

class QWidget;
struct QMetaObject;

// What a screen reader sees of the window's own controls. Qt speaks AT-SPI itself; these
// interfaces give our controls their roles and actions: the picture buttons and the colour boxes
// as buttons whose press action is a left click, the palette as a colour chooser with a button
// per colour cell, the edit view and the canvas as pictures, the title strip as a tool bar and
// the window as a frame. Names are the controls' accessible names, set where they are built.
namespace app {

// Makes Qt ask us for the interfaces of those controls and of the main window, whose class is
// `window`, and the image buttons report their checked changes (ReportCheckedChanges) after each
// release. Call before the first is built; a second call changes nothing.
void InstallAccessibility(const QMetaObject& window);

// Tells a screen reader about each checkable image button among parent's children whose checked
// state differs from what it last read.
void ReportCheckedChanges(QWidget* parent);

}  // namespace app
