#include "clipboard.h"

#include <QBuffer>
#include <QImage>
#include <QMimeData>
#include <algorithm>

#include "files/location.h"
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

// Read from the list's bytes, never through QMimeData::urls(): a file manager may offer millions
// of names, which that would parse whole, and decodes every name as UTF-8, which names on Linux
// need not be. One look at the types offered, one transfer of the list.
QString FirstLocalFile(const QMimeData* offered) {
    const QString kUriList = QStringLiteral("text/uri-list");
    if (!offered || !offered->hasFormat(kUriList)) return {};
    const QByteArray list = offered->data(kUriList);
    // Lines end in CR LF; a line that starts with '#' is a comment.
    for (qsizetype at = 0; at < list.size();) {
        qsizetype end = list.indexOf('\n', at);
        if (end < 0) end = list.size();
        const QByteArray entry = list.sliced(at, end - at).trimmed();
        if (!entry.isEmpty() && !entry.startsWith('#')) return files::PathFromFileUrl(entry);
        at = end + 1;
    }
    return {};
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
