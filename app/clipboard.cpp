#include "clipboard.h"

#include <QBuffer>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <algorithm>

#include "picture/import.h"

namespace app {

namespace {

const QString kPng = QStringLiteral("image/png");

QByteArray Png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QStringList ImageTypes(const QMimeData* offered) {
    QStringList types;
    for (const QString& f : offered->formats())
        if (f.startsWith(QLatin1String("image/"))) types << f;
    // PNG first: lossless, and the one type every program that copies a picture offers.
    std::stable_partition(types.begin(), types.end(), [](const QString& t) { return t == kPng; });
    return types;
}

}  // namespace

QString FirstLocalFile(const QMimeData* offered) {
    if (!offered || !offered->hasUrls() || offered->urls().isEmpty()) return {};
    const QUrl first = offered->urls().first();
    return first.isLocalFile() ? first.toLocalFile() : QString();
}

bool HasPictureData(const QMimeData* offered) {
    return offered && (offered->hasImage() || !ImageTypes(offered).isEmpty());
}

std::optional<picture::ImportedPicture> PictureData(const QMimeData* offered) {
    if (!offered) return std::nullopt;
    const QStringList types = ImageTypes(offered);
    for (const QString& type : types) {
        if (std::optional<picture::ImportedPicture> p =
                picture::DecodePictureData(offered->data(type)))
            return p;
    }
    // An image Qt decoded itself would pass by the budgets: only when nothing else is offered.
    if (types.isEmpty() && offered->hasImage()) {
        const QImage image = qvariant_cast<QImage>(offered->imageData());
        if (!image.isNull()) return picture::DecodePictureData(Png(image));
    }
    return std::nullopt;
}

QMimeData* CanvasMimeData(const files::Document& doc) {
    const QImage picture = files::CanvasPicture(doc);
    auto* data = new QMimeData;
    data->setImageData(picture);
    data->setData(kPng, Png(picture));
    return data;
}

}  // namespace app
