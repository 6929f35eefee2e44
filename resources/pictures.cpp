#include "resources/pictures.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>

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

QSize NaturalSize(const QString& name) {
    const QString path = Path(name);
    if (path.isEmpty()) return {};
    QSvgRenderer renderer(path);
    return renderer.isValid() ? renderer.defaultSize() : QSize();
}

QPixmap Picture(const QString& name, QSize logicalSize, qreal devicePixelRatio) {
    const QString path = Path(name);
    if (path.isEmpty() || logicalSize.isEmpty() || devicePixelRatio <= 0) return {};
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) return {};

    const QSize deviceSize(qRound(logicalSize.width() * devicePixelRatio),
                           qRound(logicalSize.height() * devicePixelRatio));
    QImage image(deviceSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);

    // Fit the drawing into whole device pixels: a fractional offset would blur every edge that
    // was drawn on the pixel grid.
    const QSize fitted = renderer.defaultSize().scaled(deviceSize, Qt::KeepAspectRatio);
    const QRect target(QPoint((deviceSize.width() - fitted.width()) / 2,
                              (deviceSize.height() - fitted.height()) / 2),
                       fitted);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, target);
    painter.end();

    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon Icon(const QString& name) {
    const QSize natural = NaturalSize(name);
    if (natural.isEmpty()) return {};
    // Drawn afresh at each size rather than scaled, so no size is a blurred copy of another.
    QList<QSize> sizes{natural, natural * 2};
    // Window icons are small; the desktop's large icon is the installed scalable one.
    for (int side : {16, 24, 48, 64}) {
        const QSize size = natural.scaled(side, side, Qt::KeepAspectRatio);
        if (!sizes.contains(size)) sizes.append(size);
    }
    QIcon icon;
    for (const QSize& size : sizes) icon.addPixmap(Picture(name, size));
    return icon;
}

}  // namespace resources
