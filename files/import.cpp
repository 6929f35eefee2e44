#include "files/import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "editor/editview.h"
#include "files/bmpstream.h"
#include "files/icoreader.h"
#include "files/location.h"
#include "files/picturecheck.h"
#include "files/reduce.h"
#include "files/refuse.h"
#include "files/wholefile.h"

namespace files {

namespace {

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

// A picture file, opened for reading. Only a regular file is read: it is opened without
// blocking and then asked what it is, so that a FIFO or a device is refused before anything
// waits on it.
class PictureFile {
  public:
    PictureFile() = default;
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;
    ~PictureFile() {
        if (fd_ >= 0) ::close(fd_);
    }

    // The file's size.
    std::optional<qint64> Open(const QString& path, QString* error) {
        fd_ = ::open(QFile::encodeName(path).constData(),
                     O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) return Refuse(error, QString::fromLocal8Bit(std::strerror(errno)));
        struct stat status;
        if (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode))
            return Refuse(error, QStringLiteral("not a regular file"));
        // Unbuffered: strips are read straight into the decoder's buffer.
        if (!file_.open(fd_, QIODevice::ReadOnly | QIODevice::Unbuffered,
                        QFileDevice::DontCloseHandle))
            return Refuse(error, file_.errorString());
        return qint64(status.st_size);
    }

    QFile& Device() { return file_; }

    // The first bytes of the file, leaving it at its start.
    QByteArray Head(qint64 length) {
        const QByteArray head = file_.read(length);
        file_.seek(0);
        return head;
    }

    // The whole file, of at most kMaxPictureFileSize bytes, read into memory (ReadWholeFile).
    std::optional<QByteArray> Bytes(qint64 size, QString* error) {
        return ReadWholeFile(file_, size, kMaxPictureFileSize, error);
    }

  private:
    int fd_ = -1;
    QFile file_;
};

// Whether Qt's decoder could not hold the bitmap as the 32-bit image the fit needs.
bool BeyondAllocationLimit(const BitmapLayout& layout) {
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    return limit > 0 && layout.width > limit / 4 / layout.height;
}

bool WithinBudget(qint64 width, qint64 height, qint64 budget) {
    return width > 0 && height > 0 && width <= budget / height;
}

std::optional<ImportedPicture> DecodePicture(const QString& kind, const QByteArray& file,
                                             qint64 pixelBudget, QString* error) {
    const std::optional<DeclaredSize> declared = CheckWholePicture(kind, file, error);
    if (!declared) return std::nullopt;
    if (!WithinBudget(declared->width, declared->height, pixelBudget)) {
        return Refuse(error, QStringLiteral("%1x%2 is more pixels than a picture may have")
                                 .arg(declared->width)
                                 .arg(declared->height));
    }

    QByteArray bytes = file;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // Only the decoder of the file's own kind: a PNG named .bmp is not a bitmap.
    QImageReader reader(&buffer, kind == u"jpg" ? QByteArray("jpeg") : kind.toLatin1());
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);

    ImportedPicture picture;
    if (kind == u"jpg") {
        // The decoder's own reading of the frame header must agree with the budget too.
        const QSize size = reader.size();
        if (!size.isValid() || size.isEmpty()) {
            return Refuse(error, reader.errorString());
        }
        if (!WithinBudget(size.width(), size.height(), pixelBudget)) {
            return Refuse(error, QStringLiteral("more pixels than a picture may have"));
        }
        const int longest = std::max(size.width(), size.height());
        if (longest > kJpegDecodeSide) {
            // The JPEG decoder scales by 1/2, 1/4 or 1/8 while decoding, so a 24-megapixel
            // photo never exists at full size (nor meets the reader's allocation limit).
            const double k = double(kJpegDecodeSide) / longest;
            reader.setScaledSize(QSize(std::max(1, int(std::lround(size.width() * k))),
                                       std::max(1, int(std::lround(size.height() * k)))));
        }
        picture.size = size;
    }
    if (!reader.read(&picture.image) || picture.image.isNull()) {
        return Refuse(error, reader.errorString());
    }
    // Bitmaps and GIFs are decoded whole. Their size is taken from the image rather than the
    // reader, which gives a top-down bitmap's height as negative.
    if (kind != u"jpg") picture.size = picture.image.size();
    return picture;
}

// Smoothly scaled, an indexed image stays indexed: its blended colours are forced back into a
// palette, and a 1-bit one is dithered to black and white.
QImage TrueColour(const QImage& image) {
    switch (image.format()) {
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
            return image;
        default:
            return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                 : QImage::Format_RGB32);
    }
}

}  // namespace

QString LoadFailureText(const QString& TgtFile) {
    return TgtFile + QStringLiteral(" ロードできません。");
}

std::optional<ImportedPicture> DecodeImageFile(const QString& TgtPath, const QString& TgtFile,
                                               QString* error, qint64 pixelBudget) {
    if (TgtFile.isEmpty()) {
        return Refuse(error, QStringLiteral("no file name"));
    }
    const QString kind = ImageKind(TgtFile);
    if (kind != u"ico" && kind != u"jpg" && kind != u"gif" && kind != u"bmp") {
        return Refuse(error, QStringLiteral("not a kind of picture that can be loaded"));
    }
    PictureFile file;
    const std::optional<qint64> size = file.Open(JoinPath(TgtPath, TgtFile), error);
    if (!size) return std::nullopt;
    if (kind == u"bmp") {
        const std::optional<BitmapLayout> layout = StreamableBitmap(file.Head(kBitmapHeadSize));
        if (layout && BeyondAllocationLimit(*layout)) {
            if (*size > kMaxStreamedFileSize)
                return Refuse(error, QStringLiteral("larger than any picture"));
            return StreamBitmap(file.Device(), *layout, error);
        }
    }
    const std::optional<QByteArray> bytes = file.Bytes(*size, error);
    if (!bytes) return std::nullopt;
    if (kind == u"ico") {
        std::optional<QImage> icon = ReadIcon(*bytes, error);
        if (!icon) return std::nullopt;
        return ImportedPicture{true, HardAlpha(*icon), icon->size()};
    }
    return DecodePicture(kind, *bytes, pixelBudget, error);
}

QSize FittedSize(QSize picture) {
    const double w = picture.width(), h = picture.height();
    const double k = editor::kCanvasSize / std::max(w, h);
    return {std::max(1, int(std::lround(w * k))), std::max(1, int(std::lround(h * k)))};
}

void PlaceImage(editor::IcoEditor& ed, const ImportedPicture& picture) {
    editor::Surface& canvas = ed.picTarget;
    if (picture.icon) {
        canvas.SetBackColor(ed.TransColor);
        canvas.SetPicture(picture.image);
    } else {
        const double w = picture.size.width(), h = picture.size.height();
        const double dest = editor::kCanvasSize, k = dest / std::max(w, h);
        // Where the source-square rule puts the picture on the canvas.
        double left = w >= h ? 0 : (h - w) / 2 * k, top = w >= h ? (w - h) / 2 * k : 0;
        double width = w * k, height = h * k;
        QImage source = TrueColour(picture.image);
        // Shrinking: average down to the picture's size on the canvas first. The painter's
        // smooth mode is bilinear, which would only sample a few pixels of a large picture and
        // alias; the reducer averages every pixel it covers, the same way a bitmap read in
        // strips was averaged.
        const QSize fit = FittedSize(picture.size);
        if (source.width() > fit.width() || source.height() > fit.height())
            source = ReduceImage(source, fit);
        // Thinner than a pixel, the picture would cover no pixel's centre and draw nothing. It
        // takes the one row or column its middle falls in: the fit centres a picture across
        // its short side, so that is the canvas's middle.
        if (width < 1) {
            left = std::floor(dest / 2);
            width = 1;
        }
        if (height < 1) {
            top = std::floor(dest / 2);
            height = 1;
        }
        canvas.PaintPicture(source, left, top, width, height, 0, 0, source.width(), source.height(),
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
