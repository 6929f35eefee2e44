#include "decoder/protocol.h"

#include <QDataStream>
#include <QIODevice>

#include "picture/reduce.h"

namespace decoder {

namespace {

constexpr quint32 kRequestMagic = 0x74737251;  // "tsrQ"
constexpr quint32 kAnswerMagic = 0x74737241;   // "tsrA"
constexpr int kMaxIconSide = 256;

// The 32-bit formats the fit and the icon reader put out, sent as they are so that the canvas
// gets the very pixels an import in the editor's own process would give.
bool IsSentFormat(qint32 format) {
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

Answer Refused(const QString& reason) {
    return {std::nullopt, reason};
}

}  // namespace

QByteArray EncodeRequest(const Request& request) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << kRequestMagic << request.kind << qint32(request.trial) << request.trialPath;
    return bytes;
}

std::optional<Request> DecodeRequest(const QByteArray& bytes) {
    QDataStream in(bytes);
    quint32 magic = 0;
    qint32 trial = 0;
    Request request;
    in >> magic >> request.kind >> trial >> request.trialPath;
    if (in.status() != QDataStream::Ok || magic != kRequestMagic) return std::nullopt;
    if (trial < qint32(Trial::None) || trial > qint32(Trial::Allocate)) return std::nullopt;
    request.trial = Trial(trial);
    return request;
}

QByteArray EncodeAnswer(const Answer& answer) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << kAnswerMagic;
    if (!answer.picture) {
        out << quint8(0) << answer.reason.left(1000);
        return bytes;
    }
    const picture::ImportedPicture& p = *answer.picture;
    QImage image = p.icon ? p.image : picture::CanvasImage(p);
    if (!IsSentFormat(image.format())) image = image.convertToFormat(QImage::Format_ARGB32);
    out << quint8(1) << quint8(p.icon) << qint32(p.size.width()) << qint32(p.size.height())
        << qint32(image.width()) << qint32(image.height()) << qint32(image.format());
    for (int y = 0; y < image.height(); ++y)
        out.writeRawData(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 4);
    return bytes;
}

Answer DecodeAnswer(const QByteArray& bytes) {
    if (bytes.size() > kMaxAnswerBytes) return Refused(QStringLiteral("an answer too large"));
    QDataStream in(bytes);
    quint32 magic = 0;
    quint8 decoded = 0;
    in >> magic >> decoded;
    if (in.status() != QDataStream::Ok || magic != kAnswerMagic)
        return Refused(QStringLiteral("no answer from the decoder"));
    if (!decoded) {
        QString reason;
        in >> reason;
        if (in.status() != QDataStream::Ok || reason.isEmpty())
            reason = QStringLiteral("refused by the decoder");
        return Refused(reason);
    }
    quint8 icon = 0;
    qint32 width = 0, height = 0, imageWidth = 0, imageHeight = 0, format = 0;
    in >> icon >> width >> height >> imageWidth >> imageHeight >> format;
    const bool sized = icon ? imageWidth >= 1 && imageWidth <= kMaxIconSide && imageHeight >= 1 &&
                                  imageHeight <= kMaxIconSide && width == imageWidth &&
                                  height == imageHeight
                            : imageWidth == picture::kIconSide &&
                                  imageHeight == picture::kIconSide && width > 0 && height > 0;
    if (in.status() != QDataStream::Ok || icon > 1 || !sized || !IsSentFormat(format))
        return Refused(QStringLiteral("a malformed answer from the decoder"));
    QImage image(imageWidth, imageHeight, QImage::Format(format));
    for (int y = 0; y < imageHeight; ++y) {
        if (in.readRawData(reinterpret_cast<char*>(image.scanLine(y)), imageWidth * 4) !=
            imageWidth * 4)
            return Refused(QStringLiteral("a cut-off answer from the decoder"));
    }
    if (!in.atEnd()) return Refused(QStringLiteral("a malformed answer from the decoder"));
    picture::ImportedPicture p;
    p.icon = icon;
    p.image = image;
    p.size = QSize(width, height);
    p.fitted = !icon;
    return {p, {}};
}

}  // namespace decoder
