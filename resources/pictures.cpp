#include "resources/pictures.h"

#include <QImage>
#include <cstring>

#include "resources/drawn.h"

namespace resources {

namespace {

// The picture as drawn at build time at exactly this device size; null when it was not.
QImage DrawnAtBuild(const QString& name, QSize deviceSize) {
    const QByteArray key = name.toUtf8();
    for (std::size_t i = 0; i < detail::kDrawnCount; ++i) {
        const detail::Drawn& d = detail::kDrawn[i];
        if (d.width == deviceSize.width() && d.height == deviceSize.height() &&
            std::strcmp(d.name, key.constData()) == 0)
            return QImage(reinterpret_cast<const uchar*>(d.pixels), d.width, d.height, d.width * 4,
                          QImage::Format_ARGB32_Premultiplied);
    }
    return {};
}

}  // namespace

QSize NaturalSize(const QString& name) {
    const QByteArray key = name.toUtf8();
    for (std::size_t i = 0; i < detail::kNaturalCount; ++i) {
        const detail::Natural& n = detail::kNatural[i];
        if (std::strcmp(n.name, key.constData()) == 0) return QSize(n.width, n.height);
    }
    return SvgNaturalSize(name);
}

QPixmap Picture(const QString& name, QSize logicalSize, qreal devicePixelRatio) {
    if (logicalSize.isEmpty() || devicePixelRatio <= 0) return {};
    const QSize deviceSize(qRound(logicalSize.width() * devicePixelRatio),
                           qRound(logicalSize.height() * devicePixelRatio));
    QImage image = DrawnAtBuild(name, deviceSize);
    if (image.isNull()) image = Drawing(name, deviceSize);
    if (image.isNull()) return {};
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
