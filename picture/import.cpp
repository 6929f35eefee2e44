#include "picture/import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QMimeDatabase>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "picture/bytereader.h"
#include "picture/kinds.h"
#include "picture/pngchunks.h"
#include "picture/reduce.h"
#include "picture/refuse.h"
#include "picture/vector.h"
#include "picture/wholefile.h"

namespace picture {

namespace {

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
        return Use(fd_, error);
    }

    // The same for a file another part opened, which stays open after this.
    std::optional<qint64> Use(int fd, QString* error) {
        struct stat status;
        if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
            return Refuse(error, QStringLiteral("not a regular file"));
        if (::lseek(fd, 0, SEEK_SET) != 0) return Refuse(error, QStringLiteral("cannot seek"));
        // Unbuffered: strips are read straight into the decoder's buffer.
        if (!file_.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered,
                        QFileDevice::DontCloseHandle))
            return Refuse(error, file_.errorString());
        return qint64(status.st_size);
    }

    QFile& Device() { return file_; }

    // The whole file, of at most kMaxPictureFileSize bytes, read into memory (ReadWholeFile).
    std::optional<QByteArray> Bytes(qint64 size, QString* error) {
        return ReadWholeFile(file_, size, kMaxPictureFileSize, error);
    }

  private:
    int fd_ = -1;
    QFile file_;
};

bool WithinBudget(qint64 width, qint64 height, qint64 budget) {
    return width > 0 && height > 0 && width <= budget / height;
}

// The picture's colours in sRGB, which the canvas and the icon are in: a picture with an
// embedded colour profile (a phone's Display P3, a camera's Adobe RGB) is converted from it.
QImage InSrgb(const QImage& image) {
    const QColorSpace srgb(QColorSpace::SRgb);
    if (!image.colorSpace().isValid() || image.colorSpace() == srgb) return image;
    QImage converted = TrueColour(image);
    converted.convertToColorSpace(srgb);
    return converted;
}

// Qt's decoders refuse an image over QImageReader's allocation limit (128 MB unless changed),
// far less than the budgets let a picture take: a 9000x9000 GIF needs 324 MB. While a picture
// is decoded the limit is raised to what its kind's decoder puts out, which the budgets have
// allowed; a lower limit is never set, nor one where there is none. The setting is the whole
// program's: a decode that needs no more leaves it untouched (a picture may be decoded on a
// second thread while the program starts).
class AllocationLimit {
  public:
    explicit AllocationLimit(qint64 decodedBytes) : saved_(QImageReader::allocationLimit()) {
        const qint64 megabytes = (decodedBytes >> 20) + 1;
        raised_ = saved_ > 0 && megabytes > saved_;
        if (raised_) QImageReader::setAllocationLimit(int(megabytes));
    }
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;
    ~AllocationLimit() {
        if (raised_) QImageReader::setAllocationLimit(saved_);
    }

  private:
    const int saved_;
    bool raised_ = false;
};

// Every kind is checked whole and held to both budgets before its decoder sees it: the
// decoders size their buffers by the declared size, whatever the file really holds.
std::optional<ImportedPicture> DecodeWhole(const PictureKind& kind, const QByteArray& bytes,
                                           QString* error, qint64 pixelBudget) {
    const std::optional<DeclaredSize> declared = kind.check(bytes, error);
    if (!declared) return std::nullopt;
    if (!WithinBudget(declared->width, declared->height, pixelBudget)) {
        return Refuse(error, QStringLiteral("%1x%2 is more pixels than a picture may have")
                                 .arg(declared->width)
                                 .arg(declared->height));
    }
    const qint64 decoded = kind.decodedBytes(*declared);
    const qint64 held = bytes.size() + declared->decoderBytes + decoded;
    if (held > kMemoryBudget) {
        return Refuse(error, QStringLiteral("%1x%2 would take %3 MiB to decode")
                                 .arg(declared->width)
                                 .arg(declared->height)
                                 .arg(held >> 20));
    }
    const AllocationLimit limit(decoded);
    std::optional<ImportedPicture> picture = kind.decode(bytes, *declared, error);
    if (picture) picture->image = InSrgb(picture->image);
    return picture;
}

// The bytes a decoder of Qt's holds for a picture of `size` it decodes into `format`, with the
// 32-bit copy the canvas takes of it (TrueColour, or the conversion into sRGB): 12 bytes a pixel
// for 16 bits a channel. A format the reader does not tell counts as 8 bytes.
qint64 QtDecodedBytes(QSize size, QImage::Format format) {
    const int bits = format == QImage::Format_Invalid
                         ? 64
                         : QImage::toPixelFormat(format).bitsPerPixel();
    return qint64(size.width()) * size.height() * ((bits + 7) / 8 + 4);
}

// A picture of a kind the table does not read (PNG, WebP, SVG and the like), decoded by Qt's
// reader for its content and held to the same budgets by the size it declares. A PNG is handed
// on with only the chunks its image is drawn from, as an icon's PNG is: text chunks inflate to
// megabytes each. A vector picture is drawn at the size the canvas needs (VectorDrawSize), its
// outside references removed, and its embedded pictures held to the memory budget.
std::optional<ImportedPicture> DecodeByQt(const QByteArray& bytes, QString* error,
                                          qint64 pixelBudget) {
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer);
    if (format == "png") {
        data = PngImageChunks(ByteReader(bytes));
    } else if (format == "svg") {
        data = WithoutOutsideReferences(bytes);
    }
    // Qt's SVG reader decodes embedded pictures whole as soon as it reads the document, even
    // for its size: they are counted first.
    const qint64 embedded = IsVectorFormat(format) ? EmbeddedPictureBytes(data) : 0;
    if (bytes.size() + embedded > kMemoryBudget) {
        return Refuse(error, QStringLiteral("its embedded pictures would take %1 MiB")
                                 .arg((bytes.size() + embedded) >> 20));
    }
    buffer.seek(0);
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(true);
    if (!reader.canRead()) return Refuse(error, QStringLiteral("not a picture"));
    const bool vector = IsVectorFormat(format);
    const QSize declared = vector ? VectorDrawSize(reader.size()) : reader.size();
    if (!declared.isValid()) return Refuse(error, QStringLiteral("a picture of no size"));
    if (!WithinBudget(declared.width(), declared.height(), pixelBudget)) {
        return Refuse(error, QStringLiteral("%1x%2 is more pixels than a picture may have")
                                 .arg(declared.width())
                                 .arg(declared.height()));
    }
    if (vector) reader.setScaledSize(declared);
    const qint64 decoded = QtDecodedBytes(declared, reader.imageFormat());
    const qint64 copy = data.constData() == bytes.constData() ? 0 : data.size();
    const qint64 held = bytes.size() + copy + decoded + embedded;
    if (held > kMemoryBudget) {
        return Refuse(error, QStringLiteral("%1x%2 would take %3 MiB to decode")
                                 .arg(declared.width())
                                 .arg(declared.height())
                                 .arg(held >> 20));
    }
    const AllocationLimit limit(std::max(decoded, embedded));
    ImportedPicture picture;
    if (!reader.read(&picture.image) || picture.image.isNull())
        return Refuse(error, reader.errorString());
    picture.size = picture.image.size();
    picture.image = InSrgb(picture.image);
    return picture;
}

// A file of `kind`, opened: read in strips when its kind's strip reader takes it, else whole.
std::optional<ImportedPicture> DecodeOpenFile(const PictureKind& kind, PictureFile& file,
                                              qint64 size, QString* error, qint64 pixelBudget) {
    if (kind.stream) {
        bool streamed = false;
        std::optional<ImportedPicture> picture =
            kind.stream(file.Device(), size, &streamed, error);
        if (streamed) return picture;
    }
    const std::optional<QByteArray> bytes = file.Bytes(size, error);
    if (!bytes) return std::nullopt;
    return DecodeWhole(kind, *bytes, error, pixelBudget);
}

}  // namespace

std::optional<ImportedPicture> DecodePictureFile(const PictureKind& kind, const QString& path,
                                                 QString* error, qint64 pixelBudget) {
    PictureFile file;
    const std::optional<qint64> size = file.Open(path, error);
    if (!size) return std::nullopt;
    return DecodeOpenFile(kind, file, *size, error, pixelBudget);
}

std::optional<ImportedPicture> DecodePictureDescriptor(const PictureKind& kind, int fd,
                                                       QString* error, qint64 pixelBudget) {
    PictureFile file;
    const std::optional<qint64> size = file.Use(fd, error);
    if (!size) return std::nullopt;
    return DecodeOpenFile(kind, file, *size, error, pixelBudget);
}

std::optional<ImportedPicture> DecodePictureData(const QByteArray& bytes, QString* error,
                                                 qint64 pixelBudget) {
    if (bytes.size() > kMaxPictureFileSize)
        return Refuse(error, QStringLiteral("larger than any picture"));
    // The kind by the content's signature: a cut-off bitmap is still a bitmap, and its check,
    // not Qt's more lenient reader, decides about it.
    const QMimeType type = QMimeDatabase().mimeTypeForData(bytes);
    const PictureKind* kind = nullptr;
    for (const PictureKind& k : PictureKinds()) {
        const QStringList names = k.MimeTypes();
        if (std::any_of(names.begin(), names.end(),
                        [&](const QString& name) { return type.inherits(name); })) {
            kind = &k;
            break;
        }
    }
    std::optional<ImportedPicture> picture;
    bool streamed = false;
    if (kind && kind->stream) {
        QByteArray data = bytes;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        picture = kind->stream(buffer, data.size(), &streamed, error);
    }
    if (!streamed)
        picture = kind ? DecodeWhole(*kind, bytes, error, pixelBudget)
                       : DecodeByQt(bytes, error, pixelBudget);
    if (picture) picture->icon = false;  // fitted as any picture
    return picture;
}

}  // namespace picture
