#include "picture/ico.h"

#include <QFile>
#include <array>
#include <cstdint>
#include <vector>

#include "picture/bitmaprows.h"
#include "picture/bytereader.h"
#include "picture/pngchunks.h"
#include "picture/refuse.h"

namespace picture {

namespace {

constexpr int kMaxSide = 256;
// Far above any real icon file (a 256x256 32-bit bitmap is about 270 KB), low enough that a
// wrong file is not read whole into memory.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;
constexpr qint64 kDirHeaderSize = 6;
constexpr qint64 kDirEntrySize = 16;
constexpr qint64 kInfoHeaderSize = 40;
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::array<unsigned char, 8> kPngSignature = {0x89, 'P',  'N',  'G',
                                                        '\r', '\n', 0x1a, '\n'};

bool StartsWithPng(ByteReader data) {
    if (!data.Has(0, qint64(kPngSignature.size()))) return false;
    for (std::size_t i = 0; i < kPngSignature.size(); ++i) {
        if (data.U8(qint64(i)) != kPngSignature[i]) return false;
    }
    return true;
}

struct DirEntry {
    int width = 0;
    int height = 0;
    int depth = 0;
    qint64 offset = 0;
    qint64 size = 0;
};

// Colour depth as the entry's own data states it: the directory's bit count is often 0 in real
// files and holds the hot spot in cursors.
int EntryDepth(ByteReader data) {
    if (StartsWithPng(data)) return 32;
    if (data.Has(0, kInfoHeaderSize)) return data.U16(14);
    return 0;
}

bool Better(const DirEntry& a, const DirEntry& b) {
    const bool a32 = a.width == 32 && a.height == 32;
    const bool b32 = b.width == 32 && b.height == 32;
    if (a32 != b32) return a32;
    if (!a32) {
        const int areaA = a.width * a.height;
        const int areaB = b.width * b.height;
        if (areaA != areaB) return areaA > areaB;
    }
    return a.depth > b.depth;
}

// An entry stored as a PNG stream. Pictures of other kinds that are PNG go through Qt's reader
// in import.cpp, held to the import's budgets; an entry is held to an icon's side instead.
std::optional<QImage> DecodePngEntry(ByteReader data, QString* error) {
    // The size is checked before Qt inflates anything, so a small file cannot ask for a huge image.
    if (!data.Has(0, 24) || data.U32BigEndian(12) != 0x49484452u /* "IHDR" */) {
        return Refuse(error, QStringLiteral("PNG image without a header"));
    }
    const std::uint32_t width = data.U32BigEndian(16);
    const std::uint32_t height = data.U32BigEndian(20);
    if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide) {
        return Refuse(error, QStringLiteral("PNG image of %1x%2 pixels").arg(width).arg(height));
    }
    // Without its text chunks, which the decoder would inflate for nothing.
    const QImage image = QImage::fromData(PngImageChunks(data), "PNG");
    if (image.isNull()) return Refuse(error, QStringLiteral("PNG image that does not decode"));
    if (image.width() != int(width) || image.height() != int(height)) {
        return Refuse(error, QStringLiteral("PNG image whose size disagrees with its header"));
    }
    // convertToFormat copies, so nothing refers to the caller's bytes afterwards.
    return image.convertToFormat(QImage::Format_ARGB32);
}

// What the bitmap's header says, checked against what an icon entry may hold.
struct BitmapHeader {
    qint64 size = 0;  // of the header itself
    int width = 0;
    int height = 0;  // of the colour bitmap; the mask has as many rows again
    int bits = 0;
    bool bitfields = false;
    std::uint32_t colorsUsed = 0;
};

std::optional<BitmapHeader> ReadBitmapHeader(ByteReader data, QString* error) {
    if (!data.Has(0, kInfoHeaderSize)) {
        return Refuse(error, QStringLiteral("bitmap shorter than its header"));
    }
    BitmapHeader h;
    h.size = data.U32(0);
    if (h.size < kInfoHeaderSize || !data.Has(0, h.size)) {
        return Refuse(error, QStringLiteral("bitmap header of %1 bytes").arg(h.size));
    }
    const std::int32_t width = data.I32(4);
    const std::int32_t doubleHeight = data.I32(8);  // colour rows and mask rows together
    const std::uint32_t compression = data.U32(16);
    h.bits = data.U16(14);
    h.colorsUsed = data.U32(32);
    if (width < 1 || width > kMaxSide) {
        return Refuse(error, QStringLiteral("bitmap width %1").arg(width));
    }
    if (doubleHeight < 2 || doubleHeight % 2 != 0 || doubleHeight / 2 > kMaxSide) {
        return Refuse(error, QStringLiteral("bitmap height %1").arg(doubleHeight));
    }
    h.width = width;
    h.height = doubleHeight / 2;
    if (h.bits != 1 && h.bits != 4 && h.bits != 8 && h.bits != 16 && h.bits != 24 && h.bits != 32) {
        return Refuse(error, QStringLiteral("bitmap of %1 bits per pixel").arg(h.bits));
    }
    h.bitfields = compression == kBiBitfields && (h.bits == 16 || h.bits == 32);
    if (compression != kBiRgb && !h.bitfields) {
        return Refuse(error, QStringLiteral("bitmap compression %1").arg(compression));
    }
    return h;
}

// The colour masks of 16- and 32-bit bitmaps, from the file for BI_BITFIELDS, else the
// depth's fixed layout. `pos` moves past masks that follow a 40-byte header.
std::optional<PixelFormat> ReadMasks(ByteReader data, const BitmapHeader& h, qint64& pos,
                                     QString* error) {
    std::uint32_t red = h.bits == 16 ? 0x7c00u : 0x00ff0000u;
    std::uint32_t green = h.bits == 16 ? 0x03e0u : 0x0000ff00u;
    std::uint32_t blue = h.bits == 16 ? 0x001fu : 0x000000ffu;
    if (h.bitfields) {
        // Newer headers hold the masks themselves; the 40-byte one is followed by them.
        const qint64 at = h.size >= kInfoHeaderSize + 12 ? kInfoHeaderSize : pos;
        if (!data.Has(at, 12)) return Refuse(error, QStringLiteral("bitmap without its masks"));
        red = data.U32(at);
        green = data.U32(at + 4);
        blue = data.U32(at + 8);
        if (at == pos) pos += 12;
    }
    PixelFormat f;
    f.red = Channel(red);
    f.green = Channel(green);
    f.blue = Channel(blue);
    f.alphaByte = h.bits == 32 && ((red | green | blue) & 0xff000000u) == 0;
    return f;
}

// The colour table of 1- to 8-bit bitmaps into f.palette; deeper ones may carry an optional
// table, which is skipped. `pos` moves past the table.
bool ReadPalette(ByteReader data, const BitmapHeader& h, qint64& pos, PixelFormat& f,
                 QString* error) {
    if (h.bits > 8) {
        pos += qint64(h.colorsUsed) * 4;
        return true;
    }
    const std::uint32_t full = 1u << h.bits;
    if (h.colorsUsed > full) {
        Refuse(error,
               QStringLiteral("palette of %1 colours for %2 bits").arg(h.colorsUsed).arg(h.bits));
        return false;
    }
    const std::uint32_t count = h.colorsUsed == 0 ? full : h.colorsUsed;
    if (!data.Has(pos, qint64(count) * 4)) {
        Refuse(error, QStringLiteral("bitmap palette cut short"));
        return false;
    }
    f.palette.fill(qRgb(0, 0, 0));
    for (std::uint32_t i = 0; i < count; ++i) {
        const qint64 at = pos + qint64(i) * 4;
        f.palette[i] = qRgb(data.U8(at + 2), data.U8(at + 1), data.U8(at));
    }
    pos += qint64(count) * 4;
    return true;
}

// The AND mask: a set bit makes the pixel transparent, a clear one makes it opaque.
void ApplyMask(ByteReader mask, QImage& image) {
    const qint64 stride = Stride(image.width(), 1);
    for (int y = 0; y < image.height(); ++y) {
        const qint64 row = qint64(image.height() - 1 - y) * stride;  // stored bottom-up
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const bool transparent = (mask.U8(row + x / 8) >> (7 - x % 8)) & 1;
            out[x] = transparent ? qRgba(0, 0, 0, 0) : (out[x] | 0xff000000u);
        }
    }
}

void MakeOpaque(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) out[x] |= 0xff000000u;
    }
}

// Header, masks, palette, rows, then the transparency: the alpha channel when a 32-bit image
// uses it, else the AND mask, else none.
std::optional<QImage> DecodeBitmapEntry(ByteReader data, QString* error) {
    const std::optional<BitmapHeader> h = ReadBitmapHeader(data, error);
    if (!h) return std::nullopt;
    qint64 pos = h->size;
    std::optional<PixelFormat> format = ReadMasks(data, *h, pos, error);
    if (!format || !ReadPalette(data, *h, pos, *format, error)) return std::nullopt;

    const qint64 stride = Stride(h->width, h->bits);
    if (!data.Has(pos, stride * h->height)) {
        return Refuse(error, QStringLiteral("bitmap pixels cut short"));
    }
    const qint64 maskPos = pos + stride * h->height;
    const qint64 maskSize = Stride(h->width, 1) * h->height;
    // Some writers leave out the mask of a 32-bit image, whose alpha already says it all.
    const bool hasMask = data.Has(maskPos, maskSize);
    if (!hasMask && h->bits != 32) return Refuse(error, QStringLiteral("bitmap mask cut short"));

    QImage image(h->width, h->height, QImage::Format_ARGB32);
    const RowDecoder decodeRow = RowDecoderFor(h->bits);
    bool anyAlpha = false;
    for (int y = 0; y < h->height; ++y) {
        const qint64 row = pos + qint64(h->height - 1 - y) * stride;  // stored bottom-up
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        anyAlpha = decodeRow(data.Slice(row, stride), *format, out, h->width) || anyAlpha;
    }
    if (anyAlpha) return image;
    if (hasMask) {
        ApplyMask(data.Slice(maskPos, maskSize), image);
    } else {
        MakeOpaque(image);  // no alpha and no mask: every pixel shows
    }
    return image;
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

}  // namespace

std::optional<QImage> ReadIcon(const QByteArray& bytes, QString* error) {
    const ByteReader file(bytes);
    if (!file.Has(0, kDirHeaderSize)) return Refuse(error, QStringLiteral("not an icon file"));
    const int type = file.U16(2);
    if (file.U16(0) != 0 || (type != 1 && type != 2)) {
        return Refuse(error, QStringLiteral("not an icon file"));
    }
    const int count = file.U16(4);
    if (count == 0) return Refuse(error, QStringLiteral("icon file without images"));
    const qint64 dirEnd = kDirHeaderSize + kDirEntrySize * count;
    if (!file.Has(0, dirEnd)) return Refuse(error, QStringLiteral("icon directory cut short"));

    std::vector<DirEntry> entries;
    entries.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const qint64 at = kDirHeaderSize + kDirEntrySize * i;
        DirEntry e;
        e.width = file.U8(at) == 0 ? 256 : file.U8(at);
        e.height = file.U8(at + 1) == 0 ? 256 : file.U8(at + 1);
        e.size = file.U32(at + 8);
        e.offset = file.U32(at + 12);
        if (e.offset < dirEnd || e.size == 0 || !file.Has(e.offset, e.size)) {
            return Refuse(error, QStringLiteral("icon image %1 lies outside the file").arg(i + 1));
        }
        e.depth = EntryDepth(file.Slice(e.offset, e.size));
        entries.push_back(e);
    }

    const DirEntry* best = &entries.front();
    for (const DirEntry& e : entries) {
        if (Better(e, *best)) best = &e;
    }
    const ByteReader data = file.Slice(best->offset, best->size);
    return StartsWithPng(data) ? DecodePngEntry(data, error) : DecodeBitmapEntry(data, error);
}

std::optional<QImage> ReadIconFile(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return Refuse(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
    }
    // Read one byte past the limit rather than trusting size(), which is 0 for pipes.
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    if (file.error() != QFileDevice::NoError) {
        return Refuse(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
    }
    if (bytes.size() > kMaxFileSize) {
        return Refuse(error, QStringLiteral("%1: too large for an icon file").arg(path));
    }
    return ReadIcon(bytes, error);
}

std::optional<DeclaredSize> CheckIconDirectory(const QByteArray& bytes, QString* error) {
    constexpr qint64 kHeader = 6, kEntry = 16;
    const ByteReader v(bytes);
    if (!v.Has(0, kHeader) || v.U16(0) != 0 || (v.U16(2) != 1 && v.U16(2) != 2))
        return Refuse(error, "not an icon file");
    const qint64 count = v.U16(4);
    if (count == 0) return Refuse(error, "the icon file holds no image");
    const qint64 end = kHeader + kEntry * count;
    if (!v.Has(0, end)) return Refuse(error, "the icon file is cut off");
    DeclaredSize largest;
    for (qint64 i = 0; i < count; ++i) {
        const qint64 at = kHeader + kEntry * i;
        const qint64 width = v.U8(at) == 0 ? 256 : v.U8(at),
                     height = v.U8(at + 1) == 0 ? 256 : v.U8(at + 1);
        const qint64 size = v.U32(at + 8), offset = v.U32(at + 12);
        if (offset < end || size == 0 || !v.Has(offset, size))
            return Refuse(error, "the icon file is cut off");
        if (width * height > largest.Pixels()) largest = DeclaredSize{width, height};
    }
    return largest;
}

std::optional<ImportedPicture> DecodeIcon(const QByteArray& bytes, const DeclaredSize&,
                                          QString* error) {
    std::optional<QImage> icon = ReadIcon(bytes, error);
    if (!icon) return std::nullopt;
    return ImportedPicture{true, HardAlpha(*icon), icon->size()};
}

}  // namespace picture
