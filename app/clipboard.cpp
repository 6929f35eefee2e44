#include "clipboard.h"

#include <QBuffer>
#include <QImage>
#include <QMimeData>
#include <algorithm>

#include "files/location.h"

namespace app {

namespace {

const QString kPng = QStringLiteral("image/png");
const QString kUriList = QStringLiteral("text/uri-list");
const QString kQtImage = QStringLiteral("application/x-qt-image");

QByteArray Png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QStringList ImageTypes(const QStringList& types) {
    QStringList images;
    for (const QString& t : types)
        if (t.startsWith(QLatin1String("image/"))) images << t;
    // PNG first: lossless, and the one type every program that copies a picture offers.
    std::stable_partition(images.begin(), images.end(),
                          [](const QString& t) { return t == kPng; });
    return images;
}

}  // namespace

QStringList OfferedTypes(const QMimeData* offered) {
    return offered ? offered->formats() : QStringList();
}

bool HasFileList(const QStringList& types) {
    return types.contains(kUriList);
}

bool HasPictureData(const QStringList& types) {
    return types.contains(kQtImage) || !ImageTypes(types).isEmpty();
}

QString FirstLocalFile(const QByteArray& uriList) {
    // Entries end at CR LF (or a lone LF); lines starting with '#' are comments.
    qsizetype from = 0;
    while (from < uriList.size()) {
        qsizetype end = uriList.indexOf('\n', from);
        if (end < 0) end = uriList.size();
        const QByteArray entry = uriList.mid(from, end - from).trimmed();
        from = end + 1;
        if (entry.isEmpty() || entry.startsWith('#')) continue;
        return files::PathFromFileUrl(entry);
    }
    return {};
}

Offer ReadOffer(const QMimeData* offered, const QStringList& types) {
    Offer offer;
    if (!offered) return offer;
    if (HasFileList(types)) {
        const QByteArray list = offered->data(kUriList);
        offer.file = FirstLocalFile(list);
        // A web browser's image offers its address beside its picture. Nothing at all came from
        // a program that does not answer: it is not asked again.
        if (!offer.file.isEmpty() || list.isEmpty()) return offer;
    }
    const QStringList images = ImageTypes(types);
    if (!images.isEmpty()) {
        offer.picture = offered->data(images.first());
    } else if (types.contains(kQtImage)) {
        // An image Qt decoded itself would pass by the budgets: it is decoded again, as PNG.
        const QImage image = qvariant_cast<QImage>(offered->imageData());
        if (!image.isNull()) offer.picture = Png(image);
    }
    return offer;
}

QMimeData* CanvasMimeData(const files::Document& doc) {
    const QImage picture = files::CanvasPicture(doc);
    auto* data = new QMimeData;
    data->setImageData(picture);
    data->setData(kPng, Png(picture));
    return data;
}

}  // namespace app
