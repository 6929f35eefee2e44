#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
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

QSize SvgNaturalSize(const QString& name) {
    const QString path = Path(name);
    if (path.isEmpty()) return {};
    ++svgWork;
    QSvgRenderer renderer(path);
    return renderer.isValid() ? renderer.defaultSize() : QSize();
}

QImage Drawing(const QString& name, QSize deviceSize) {
    const QString path = Path(name);
    if (path.isEmpty() || deviceSize.isEmpty()) return {};
    ++svgWork;
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) return {};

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
    return image;
}

}  // namespace resources
