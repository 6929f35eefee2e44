#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <atomic>

#include "resources/pictures.h"

// The resources live in a static library: nothing would pull their object file into the
// program, so register them by hand before the first look-up.
static void RegisterPictures() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(pictures);
        return true;
    }();
    (void)registered;
}

namespace resources {

namespace {
std::atomic<int> svgWork{0};
}  // namespace

QStringList Names() {
    RegisterPictures();
    QStringList names;
    for (const QString& file : QDir(QStringLiteral(":/pictures")).entryList(QDir::Files))
        names << file.chopped(4);  // without ".svg"
    return names;
}

QString Path(const QString& name) {
    RegisterPictures();
    if (name.isEmpty() || name.contains('/')) return {};
    const QString path = QStringLiteral(":/pictures/") + name + QStringLiteral(".svg");
    return QFile::exists(path) ? path : QString();
}

int SvgWork() {
    return svgWork;
}

// The SVG renderer is Qt's "svg" image plugin, loaded at the first picture read: a program that
// linked the renderer would load it, and relocate it, at every start.
QSize SvgNaturalSize(const QString& name) {
    const QString path = Path(name);
    if (path.isEmpty()) return {};
    ++svgWork;
    QImageReader reader(path, "svg");
    return reader.canRead() ? reader.size() : QSize();
}

QImage Drawing(const QString& name, QSize deviceSize) {
    const QString path = Path(name);
    if (path.isEmpty() || deviceSize.isEmpty()) return {};
    ++svgWork;
    QImageReader reader(path, "svg");
    const QSize natural = reader.size();
    if (!reader.canRead() || natural.isEmpty()) return {};

    // Fit the drawing into whole device pixels: a fractional offset would blur every edge that
    // was drawn on the pixel grid.
    const QSize fitted = natural.scaled(deviceSize, Qt::KeepAspectRatio);
    reader.setScaledSize(fitted);
    const QImage drawn = reader.read();
    if (drawn.isNull()) return {};

    QImage image(deviceSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint((deviceSize.width() - fitted.width()) / 2,
                             (deviceSize.height() - fitted.height()) / 2),
                      drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    painter.end();
    return image;
}

}  // namespace resources
