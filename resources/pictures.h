#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

// The button pictures: SVG drawings compiled into the binary, named without folder or extension
// ("tool_pencil", "save_on", ...). The sizes the window shows at start-up were drawn when the
// program was built (resources/prerender.cpp); any other size is drawn from the SVG at first
// need, with the same result.
namespace resources {

// Every picture there is, sorted.
QStringList Names();

// The resource path of a picture (":/pictures/<name>.svg"); empty when there is no such picture.
QString Path(const QString& name);

// The size the picture is drawn for, in logical pixels: 32×32, the save button 43×23.
// Empty when there is no such picture.
QSize NaturalSize(const QString& name);

// The picture drawn afresh at logicalSize × devicePixelRatio device pixels and tagged with that
// ratio, so it stays sharp on dense screens. Its aspect is kept, centred on a transparent
// background. Null when there is no such picture or the size is empty.
QPixmap Picture(const QString& name, QSize logicalSize, qreal devicePixelRatio = 1.0);

// The picture drawn from its SVG now at exactly deviceSize device pixels (premultiplied ARGB32),
// its aspect kept, centred on a transparent background. Null when there is no such picture or
// the size is empty. Picture() gives these pixels, drawn now or at build time.
QImage Drawing(const QString& name, QSize deviceSize);
// The natural size read from the SVG now.
QSize SvgNaturalSize(const QString& name);
// How many times this process has read an SVG so far (the SVG renderer is loaded at the first).
int SvgWork();

// The picture as an icon, drawn at its natural size at 1× and 2× and at the usual icon sizes.
// Null when there is no such picture.
QIcon Icon(const QString& name);

}  // namespace resources
