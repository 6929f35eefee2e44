#include "picture/kinds.h"

#include <QBuffer>
#include <QImageIOHandler>
#include <QImageReader>
#include <algorithm>
#include <array>

#include "picture/bmp.h"
#include "picture/ico.h"
#include "picture/import.h"
#include "picture/jpegmarkers.h"
#include "picture/picturecheck.h"
#include "picture/refuse.h"

namespace picture {

namespace {

// ---- Icons ----------------------------------------------------------------------------------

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

std::optional<ImportedPicture> DecodeIcon(const QByteArray& bytes, const DeclaredSize&,
                                          QString* error) {
    std::optional<QImage> icon = ReadIcon(bytes, error);
    if (!icon) return std::nullopt;
    return ImportedPicture{true, HardAlpha(*icon), icon->size()};
}

// ---- Pictures Qt decodes ----------------------------------------------------------------------

// 32-bit colour, as the decoders of bitmaps and GIFs hold them.
qint64 WholeImageBytes(const DeclaredSize& size) {
    return size.Pixels() * 4;
}

// A reader of exactly that format over the bytes: a PNG named .bmp is not a bitmap.
class Reader {
  public:
    Reader(const QByteArray& bytes, const char* format) : bytes_(bytes), buffer_(&bytes_) {
        buffer_.open(QIODevice::ReadOnly);
        reader_.setDevice(&buffer_);
        reader_.setFormat(format);
        reader_.setAutoDetectImageFormat(false);
        reader_.setDecideFormatFromContent(false);
    }
    QImageReader& operator*() { return reader_; }
    QImageReader* operator->() { return &reader_; }

  private:
    QByteArray bytes_;
    QBuffer buffer_;
    QImageReader reader_;
};

// Bitmaps and GIFs are decoded whole. Their size is taken from the image rather than the
// reader, which gives a top-down bitmap's height as negative.
template <const char* kFormat>
std::optional<ImportedPicture> DecodeWhole(const QByteArray& bytes, const DeclaredSize&,
                                           QString* error) {
    Reader reader(bytes, kFormat);
    ImportedPicture picture;
    if (!reader->read(&picture.image) || picture.image.isNull())
        return Refuse(error, reader->errorString());
    picture.size = picture.image.size();
    return picture;
}

constexpr char kBmpFormat[] = "bmp";
constexpr char kGifFormat[] = "gif";

// ---- JPEG ------------------------------------------------------------------------------------

// The scale the JPEG decoder reads a picture of that size at: 1/1, 1/2, 1/4 or 1/8, the
// coarsest whose output is still at least kJpegDecodeSide long.
qint64 JpegScale(qint64 longest) {
    qint64 scale = 1;
    while (scale < 8 && (longest + 2 * scale - 1) / (2 * scale) >= kJpegDecodeSide) scale *= 2;
    return scale;
}

// What the decoder puts out at its scale.
qint64 JpegDecodedBytes(const DeclaredSize& size) {
    const qint64 scale = JpegScale(std::max(size.width, size.height));
    return (size.width + scale - 1) / scale * ((size.height + scale - 1) / scale) * 4;
}

// Asks the reader for the decoder's own output at 1/scale, ceil(width / scale) x
// ceil(height / scale), and nothing else. Qt's handler picks the decoder's scale from the size
// asked for and rescales its output smoothly to that size when they differ; without a clip it
// picks a scale of M/8 by the ratio of the sizes, which for a side that 8 does not divide is a
// finer one than asked for. With a clip it takes the power of two that the clip's size over the
// scaled size gives, when the clip's edges are whole multiples of it: a clip rounded up to
// whole units of the scale gives exactly the scale, and the clip cut to the decoder's output
// is that whole output.
void AskForScale(QImageReader& reader, QSize stored, int scale) {
    if (scale == 1) return;
    const QSize scaled((stored.width() + scale - 1) / scale, (stored.height() + scale - 1) / scale);
    reader.setClipRect(QRect(QPoint(0, 0), scaled * scale));
    reader.setScaledSize(scaled);
}

// A large JPEG is decoded scaled down (the decoder scales by 1/2, 1/4 or 1/8 while decoding), so
// a 24-megapixel photo never exists at full size; the fit then weighs each decoded pixel by the
// part of the picture it stands for (ImportedPicture::scale). The picture is turned upright by
// its EXIF orientation; the decoder scales it as stored, before it is turned.
std::optional<ImportedPicture> DecodeJpeg(const QByteArray& bytes, const DeclaredSize& declared,
                                          QString* error) {
    Reader reader(JpegForDecoder(bytes), "jpeg");
    reader->setAutoTransform(true);
    const QSize stored = reader->size();
    // The decoder's own reading of the frame header must agree with what the budget saw.
    if (stored != QSize(int(declared.width), int(declared.height)))
        return Refuse(error, QStringLiteral("the JPEG decoder reads another size"));
    const int scale = int(JpegScale(std::max(stored.width(), stored.height())));
    AskForScale(*reader, stored, scale);
    const bool turned = reader->transformation() & QImageIOHandler::TransformationRotate90;
    ImportedPicture picture;
    if (!reader->read(&picture.image) || picture.image.isNull())
        return Refuse(error, reader->errorString());
    picture.size = turned ? stored.transposed() : stored;
    picture.scale = scale;
    const QSize expected((picture.size.width() + scale - 1) / scale,
                         (picture.size.height() + scale - 1) / scale);
    if (picture.image.size() != expected)
        return Refuse(error, QStringLiteral("the JPEG decoder gives another size"));
    return picture;
}

// ---- Bitmaps read in strips -----------------------------------------------------------------

// Whether Qt's decoder could not hold the bitmap as the 32-bit image the fit needs.
bool BeyondAllocationLimit(const BitmapLayout& layout) {
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    return limit > 0 && layout.width > limit / 4 / layout.height;
}

// Every RLE bitmap, and one whose 32-bit image would pass the reader's allocation limit
// (QImageReader::allocationLimit), is read in strips (StreamBitmap): the latter is never held
// whole, so neither that limit nor the pixel budget applies to it, and its file may be up to
// kMaxStreamedFileSize.
std::optional<ImportedPicture> StreamBmp(QIODevice& file, qint64 fileSize, bool* streamed,
                                         QString* error) {
    const QByteArray head = file.read(kBitmapHeadSize);
    file.seek(0);
    const std::optional<BitmapLayout> layout = StreamableBitmap(head);
    const bool rle = IsRleBitmap(head);
    *streamed = rle || (layout && BeyondAllocationLimit(*layout));
    if (!*streamed) return std::nullopt;
    if (!layout) return Refuse(error, QStringLiteral("an RLE bitmap of a layout not read"));
    if (fileSize > kMaxStreamedFileSize)
        return Refuse(error, QStringLiteral("larger than any picture"));
    std::optional<QImage> image = StreamBitmap(file, *layout, error);
    if (!image) return std::nullopt;
    ImportedPicture picture;
    picture.image = *image;
    picture.size = QSize(int(layout->width), int(layout->height));
    picture.fitted = true;
    return picture;
}

// ---- The table ----------------------------------------------------------------------------------

const std::array<PictureKind, 4> kKinds = {{
    {.extension = "ico",
     .mimeTypes = "image/vnd.microsoft.icon;image/x-icon",
     .check = CheckIconDirectory,
     .decodedBytes = WholeImageBytes,
     .decode = DecodeIcon,
     .stream = nullptr},
    {.extension = "bmp",
     .mimeTypes = "image/bmp;image/x-bmp;image/x-ms-bmp",
     .check = CheckWholeBmp,
     .decodedBytes = WholeImageBytes,
     .decode = DecodeWhole<kBmpFormat>,
     .stream = StreamBmp},
    {.extension = "jpg",
     .mimeTypes = "image/jpeg",
     .check = CheckWholeJpeg,
     .decodedBytes = JpegDecodedBytes,
     .decode = DecodeJpeg,
     .stream = nullptr},
    {.extension = "gif",
     .mimeTypes = "image/gif",
     .check = CheckWholeGif,
     .decodedBytes = WholeImageBytes,
     .decode = DecodeWhole<kGifFormat>,
     .stream = nullptr},
}};

}  // namespace

QStringList PictureKind::MimeTypes() const {
    return QString::fromLatin1(mimeTypes).split(u';', Qt::SkipEmptyParts);
}

std::span<const PictureKind> PictureKinds() {
    return kKinds;
}

QString ImageKind(const QString& TgtFile) {
    const qsizetype dot = TgtFile.lastIndexOf(u'.');
    return (dot < 0 ? TgtFile : TgtFile.mid(dot + 1)).toLower();
}

const PictureKind* FindPictureKind(const QString& TgtFile) {
    const QString kind = ImageKind(TgtFile);
    for (const PictureKind& k : kKinds) {
        if (kind == QLatin1String(k.extension)) return &k;
    }
    return nullptr;
}

}  // namespace picture
