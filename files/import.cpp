#include "files/import.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cmath>

#include "editor/editview.h"
#include "files/icoreader.h"
#include "files/location.h"
#include "files/picturecheck.h"

namespace files {

namespace {

bool Fail(QString* error, const QString& reason) {
    if (error) *error = reason;
    return false;
}

// Icons keep a clean mask: a pixel is either the key colour or opaque. Blending soft edges
// over the key colour would give pixels near it but not equal to it, which a save then writes
// as an opaque bluish fringe.
QImage HardAlpha(const QImage& icon) {
    QImage out = icon.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            row[x] = qAlpha(row[x]) < 128 ? 0u : (row[x] | 0xff000000u);
    }
    return out;
}

// The file's bytes, mapped when possible so that a large photo is not copied.
class FileBytes {
  public:
    bool Open(const QString& path, QString* error) {
        file_.setFileName(path);
        if (!file_.open(QIODevice::ReadOnly)) return Fail(error, file_.errorString());
        const qint64 size = file_.size();
        if (size > 0) {
            if (const uchar* p = file_.map(0, size)) {
                bytes_ = QByteArray::fromRawData(reinterpret_cast<const char*>(p), size);
                return true;
            }
        }
        bytes_ = file_.readAll();
        if (file_.error() != QFileDevice::NoError) return Fail(error, file_.errorString());
        return true;
    }
    const QByteArray& Bytes() const { return bytes_; }

  private:
    QFile file_;  // declared first: the mapping must outlive the bytes that point into it
    QByteArray bytes_;
};

std::optional<ImportedPicture> DecodePicture(const QString& kind, const QString& path,
                                             QString* error) {
    FileBytes file;
    if (!file.Open(path, error)) return std::nullopt;
    if (!IsWholePicture(kind, file.Bytes(), error)) return std::nullopt;

    QByteArray bytes = file.Bytes();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // Only the decoder of the file's own kind: a PNG named .bmp is not a bitmap.
    QImageReader reader(&buffer, kind == u"jpg" ? QByteArray("jpeg") : kind.toLatin1());
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);

    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        Fail(error, reader.errorString());
        return std::nullopt;
    }
    const int longest = std::max(size.width(), size.height());
    if (kind == u"jpg" && longest > kJpegDecodeSide) {
        // The JPEG decoder scales by 1/2, 1/4 or 1/8 while decoding, so a 24-megapixel photo
        // never exists at full size (nor meets the reader's allocation limit).
        const double k = double(kJpegDecodeSide) / longest;
        reader.setScaledSize(QSize(std::max(1, int(std::lround(size.width() * k))),
                                   std::max(1, int(std::lround(size.height() * k)))));
    }
    ImportedPicture picture;
    picture.size = size;
    if (!reader.read(&picture.image) || picture.image.isNull()) {
        Fail(error, reader.errorString());
        return std::nullopt;
    }
    return picture;
}

}  // namespace

QString LoadFailureText(const QString& TgtFile) {
    return TgtFile + QStringLiteral(" ロードできません。");
}

std::optional<ImportedPicture> DecodeImageFile(const QString& TgtPath, const QString& TgtFile,
                                               QString* error) {
    if (TgtFile.isEmpty()) {
        Fail(error, QStringLiteral("no file name"));
        return std::nullopt;
    }
    const QString kind = ImageKind(TgtFile);
    const QString path = JoinPath(TgtPath, TgtFile);
    if (kind == u"ico") {
        std::optional<QImage> icon = ReadIconFile(path, error);
        if (!icon) return std::nullopt;
        return ImportedPicture{true, HardAlpha(*icon), icon->size()};
    }
    if (kind == u"jpg" || kind == u"gif" || kind == u"bmp") return DecodePicture(kind, path, error);
    Fail(error, QStringLiteral("not a kind of picture that can be loaded"));
    return std::nullopt;
}

void PlaceImage(editor::IcoEditor& ed, const ImportedPicture& picture) {
    editor::Surface& canvas = ed.picTarget;
    if (picture.icon) {
        canvas.SetBackColor(ed.TransColor);
        canvas.SetPicture(picture.image);
    } else {
        const double w = picture.size.width(), h = picture.size.height();
        const double side = std::max(w, h);
        const double sx = w >= h ? 0 : -(h - w) / 2, sy = w >= h ? -(w - h) / 2 : 0;
        const double dest = editor::kCanvasSize;
        QImage source = picture.image;
        // Shrinking: average down to the picture's size on the canvas first. The painter's
        // smooth mode is bilinear, which would only sample a few pixels of a large picture and
        // alias; QImage's smooth scaling averages every pixel it covers.
        const int fitW = std::max(1, int(std::lround(w * dest / side)));
        const int fitH = std::max(1, int(std::lround(h * dest / side)));
        if (source.width() > fitW || source.height() > fitH)
            source = source.scaled(fitW, fitH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The source square in the pixels of the image at hand. The image may have been cut to
        // whole pixels on the way, so each axis has its own factor; the picture still lands
        // exactly where its own size puts it.
        const double kx = source.width() / w, ky = source.height() / h;
        canvas.PaintPicture(source, 0, 0, dest, dest, sx * kx, sy * ky, side * kx, side * ky,
                            editor::Surface::Resampling::Smooth);
    }
    editor::RedrawEdit(ed);
    canvas.Refresh();
}

bool LoadImageFile(editor::IcoEditor& ed, const QString& TgtPath, const QString& TgtFile,
                   QString* error) {
    const std::optional<ImportedPicture> picture = DecodeImageFile(TgtPath, TgtFile, error);
    if (!picture) return false;
    PlaceImage(ed, *picture);
    return true;
}

}  // namespace files
