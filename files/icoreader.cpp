/*
 * Reads an icon or cursor file into a 32-bit ARGB QImage from one image of its directory.
 * ReadIconFile reads at most the size limit plus one byte and hands the bytes to ReadIcon.
 * ReadIcon checks the directory header and every entry's bounds, measures each entry's depth from
 * its own data, and keeps the entry Better ranks highest. That entry goes to DecodePng when it
 * starts with the PNG signature and to DecodeBitmap otherwise, with every read made through Bytes.
 * A refusal returns nothing and leaves an English reason in the caller's error string through
 * Refuse, when one was passed.
 */
#include "files/icoreader.h"

#include <QFile>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

namespace files {

namespace {

// Largest side accepted for either kind of image; a directory side of 0 is read as 256, so 256 is
// the top.
constexpr int kMaxSide = 256;
// Far above any real icon file (a 256x256 32-bit bitmap is about 270 KB), low enough that a
// wrong file is not read whole into memory.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;
// Sizes of the directory header, of one directory entry and of the smallest bitmap info header
// accepted.
constexpr qint64 kDirHeaderSize = 6;
constexpr qint64 kDirEntrySize = 16;
constexpr qint64 kInfoHeaderSize = 40;
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::array<unsigned char, 8> kPngSignature = {0x89, 'P',  'N',  'G',
                                                        '\r', '\n', 0x1a, '\n'};

// A bounds-checked little-endian view of a byte range. Offsets and lengths are 64-bit so that
// sums of 32-bit file fields cannot wrap; every read is checked with Has first.
class Bytes {
  public:
    Bytes(const unsigned char* data, qint64 size) : data_(data), size_(size) {}

    const unsigned char* Data() const { return data_; }
    qint64 Size() const { return size_; }
    // Comparing length with size_ - offset only after offset <= size_ is known keeps the check
    // from overflowing: with size 100, offset 96 passes for length 4 and fails for length 5.
    bool Has(qint64 offset, qint64 length) const {
        return offset >= 0 && length >= 0 && offset <= size_ && length <= size_ - offset;
    }
    // Checks nothing itself; every caller has proved Has(offset, length) on this view first.
    Bytes Slice(qint64 offset, qint64 length) const { return Bytes(data_ + offset, length); }

    std::uint8_t U8(qint64 at) const { return data_[at]; }
    // The second byte is the high one: bytes 0x34 0x12 give 0x1234.
    std::uint16_t U16(qint64 at) const { return std::uint16_t(data_[at] | data_[at + 1] << 8); }
    std::uint32_t U32(qint64 at) const {
        return std::uint32_t(data_[at]) | std::uint32_t(data_[at + 1]) << 8 |
               std::uint32_t(data_[at + 2]) << 16 | std::uint32_t(data_[at + 3]) << 24;
    }
    std::int32_t I32(qint64 at) const { return std::int32_t(U32(at)); }
    std::uint32_t U32BigEndian(qint64 at) const {
        return std::uint32_t(data_[at]) << 24 | std::uint32_t(data_[at + 1]) << 16 |
               std::uint32_t(data_[at + 2]) << 8 | std::uint32_t(data_[at + 3]);
    }
    bool StartsWithPng() const {
        if (!Has(0, qint64(kPngSignature.size()))) return false;
        for (std::size_t i = 0; i < kPngSignature.size(); ++i) {
            if (data_[i] != kPngSignature[i]) return false;
        }
        return true;
    }

  private:
    const unsigned char* data_;
    qint64 size_;
};

// Writes the reason only when error is not null and always yields nothing, so each failure can
// return its result directly.
std::optional<QImage> Refuse(QString* error, const QString& reason) {
    if (error) *error = reason;
    return std::nullopt;
}

// Sides are widened to int with 0 read as 256; depth comes from the image data, offset and size
// were checked against the file.
struct DirEntry {
    int width = 0;
    int height = 0;
    int depth = 0;
    qint64 offset = 0;
    qint64 size = 0;
};

// Colour depth as the entry's own data states it: the directory's bit count is often 0 in real
// files and holds the hot spot in cursors.
int EntryDepth(Bytes data) {
    // A PNG entry is decoded to ARGB32 in any case, so it ranks as 32 bits.
    if (data.StartsWithPng()) return 32;
    if (data.Has(0, kInfoHeaderSize)) return data.U16(14);
    // Neither PNG nor a full header: depth 0 ranks below every readable bitmap.
    return 0;
}

// A 32x32 image beats any other size; among other sizes the larger area wins; at equal size the
// deeper one wins. For 48x48 against 16x16, both 32-bit, 2304 > 256 picks 48x48. A full tie
// returns false, so the entry found first stays chosen.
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

// One channel of a BI_BITFIELDS pixel, scaled to 0..255. A mask that is empty or not one run of
// bits gives 0: such files are rare and this keeps every value in range.
class Channel {
  public:
    // shift_ is the lowest set bit and run the mask moved down to bit 0; run & (run + 1) is zero
    // only when run is all ones. Mask 0x03e0 gives shift 5, run 0x1f and max 31; mask 0x05 gives
    // run 5, 5 & 6 = 4, and the channel stays at max 0.
    explicit Channel(std::uint32_t mask) {
        if (mask == 0) return;
        shift_ = std::countr_zero(mask);
        const std::uint32_t run = mask >> shift_;
        if ((run & (run + 1)) != 0) return;
        mask_ = mask;
        max_ = run;
    }
    int Value(std::uint32_t pixel) const {
        if (max_ == 0) return 0;
        const std::uint64_t v = (pixel & mask_) >> shift_;
        // Rounds to the nearest of 0..255: with max 31, value 16 gives (4080 + 15) / 31 = 132. The
        // 64-bit product keeps a 32-bit run times 255 from overflowing.
        return int((v * 255 + max_ / 2) / max_);
    }

  private:
    std::uint32_t mask_ = 0;
    int shift_ = 0;
    std::uint64_t max_ = 0;
};

std::optional<QImage> DecodePng(Bytes data, QString* error) {
    // The size is checked before Qt inflates anything, so a small file cannot ask for a huge image.
    if (!data.Has(0, 24) || data.U32BigEndian(12) != 0x49484452u /* "IHDR" */) {
        return Refuse(error, QStringLiteral("PNG image without a header"));
    }
    const std::uint32_t width = data.U32BigEndian(16);
    const std::uint32_t height = data.U32BigEndian(20);
    // Sides of 0 or above 256 are refused from the header alone, before Qt decodes anything.
    if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide) {
        return Refuse(error, QStringLiteral("PNG image of %1x%2 pixels").arg(width).arg(height));
    }
    const QByteArray png =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data.Data()), data.Size());
    const QImage image = QImage::fromData(png, "PNG");
    if (image.isNull()) return Refuse(error, QStringLiteral("PNG image that does not decode"));
    // The decoded size must agree with the header that passed the limit check.
    if (image.width() != int(width) || image.height() != int(height)) {
        return Refuse(error, QStringLiteral("PNG image whose size disagrees with its header"));
    }
    // convertToFormat copies, so nothing refers to the caller's bytes afterwards.
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Accepts an info header of at least 40 bytes, 1, 4, 8, 16, 24 or 32 bits, and either no
// compression or bit masks at 16 or 32 bits. The colour rows and then the 1-bit mask rows follow,
// both bottom-up with rows padded to 4 bytes.
std::optional<QImage> DecodeBitmap(Bytes data, QString* error) {
    if (!data.Has(0, kInfoHeaderSize)) {
        return Refuse(error, QStringLiteral("bitmap shorter than its header"));
    }
    const std::uint32_t headerSize = data.U32(0);
    if (headerSize < kInfoHeaderSize || !data.Has(0, headerSize)) {
        return Refuse(error, QStringLiteral("bitmap header of %1 bytes").arg(headerSize));
    }
    const std::int32_t width = data.I32(4);
    const std::int32_t doubleHeight = data.I32(8);  // colour rows and mask rows together
    const int bits = data.U16(14);
    const std::uint32_t compression = data.U32(16);
    const std::uint32_t colorsUsed = data.U32(32);
    if (width < 1 || width > kMaxSide) {
        return Refuse(error, QStringLiteral("bitmap width %1").arg(width));
    }
    // An icon bitmap counts colour and mask rows together, so the value must be even: 64 gives a
    // height of 32.
    if (doubleHeight < 2 || doubleHeight % 2 != 0 || doubleHeight / 2 > kMaxSide) {
        return Refuse(error, QStringLiteral("bitmap height %1").arg(doubleHeight));
    }
    const int height = doubleHeight / 2;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return Refuse(error, QStringLiteral("bitmap of %1 bits per pixel").arg(bits));
    }
    const bool bitfields = compression == kBiBitfields && (bits == 16 || bits == 32);
    if (compression != kBiRgb && !bitfields) {
        return Refuse(error, QStringLiteral("bitmap compression %1").arg(compression));
    }

    qint64 pos = headerSize;
    // Without bit masks a 16-bit pixel is read as 5-5-5 and a 32-bit one as a byte each in its low
    // three bytes.
    std::uint32_t redMask = bits == 16 ? 0x7c00u : 0x00ff0000u;
    std::uint32_t greenMask = bits == 16 ? 0x03e0u : 0x0000ff00u;
    std::uint32_t blueMask = bits == 16 ? 0x001fu : 0x000000ffu;
    if (bitfields) {
        // Newer headers hold the masks themselves; the 40-byte one is followed by them.
        const qint64 at = headerSize >= kInfoHeaderSize + 12 ? kInfoHeaderSize : pos;
        if (!data.Has(at, 12)) return Refuse(error, QStringLiteral("bitmap without its masks"));
        redMask = data.U32(at);
        greenMask = data.U32(at + 4);
        blueMask = data.U32(at + 8);
        if (at == pos) pos += 12;
    }

    // Indices past the palette's end show black, as they would on screen.
    std::array<QRgb, 256> palette;
    palette.fill(qRgb(0, 0, 0));
    if (bits <= 8) {
        const std::uint32_t full = 1u << bits;
        if (colorsUsed > full) {
            return Refuse(
                error,
                QStringLiteral("palette of %1 colours for %2 bits").arg(colorsUsed).arg(bits));
        }
        // A count of 0 means a full palette: 8 bits give 256 entries of 4 bytes, blue, green, red
        // and one unused.
        const std::uint32_t count = colorsUsed == 0 ? full : colorsUsed;
        if (!data.Has(pos, qint64(count) * 4)) {
            return Refuse(error, QStringLiteral("bitmap palette cut short"));
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            const qint64 at = pos + qint64(i) * 4;
            palette[i] = qRgb(data.U8(at + 2), data.U8(at + 1), data.U8(at));
        }
        pos += qint64(count) * 4;
    } else {
        // An optional palette may precede the pixels of deeper bitmaps; it is skipped.
        pos += qint64(colorsUsed) * 4;
    }

    // Rows are padded to whole 32-bit words: width 20 at 24 bits is (480 + 31) / 32 * 4 = 60
    // bytes, and its mask row is 4 bytes.
    const qint64 stride = (qint64(width) * bits + 31) / 32 * 4;
    const qint64 maskStride = (qint64(width) + 31) / 32 * 4;
    if (!data.Has(pos, stride * height)) {
        return Refuse(error, QStringLiteral("bitmap pixels cut short"));
    }
    const qint64 maskPos = pos + stride * height;
    // Some writers leave out the mask of a 32-bit image, whose alpha already says it all.
    const bool hasMask = data.Has(maskPos, maskStride * height);
    // Only a 32-bit image may come without mask rows.
    if (!hasMask && bits != 32) {
        return Refuse(error, QStringLiteral("bitmap mask cut short"));
    }

    const Channel red(redMask), green(greenMask), blue(blueMask);
    // The top byte is alpha unless the masks claim it for colour.
    const bool hasAlphaByte = bits == 32 && ((redMask | greenMask | blueMask) & 0xff000000u) == 0;

    QImage image(width, height, QImage::Format_ARGB32);
    bool anyAlpha = false;
    for (int y = 0; y < height; ++y) {
        const qint64 row = pos + qint64(height - 1 - y) * stride;  // rows are stored bottom-up
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            QRgb pixel = 0;
            switch (bits) {
                case 1:
                    // The most significant bit is the leftmost pixel; at 4 bits the high nibble
                    // comes first.
                    pixel = palette[(data.U8(row + x / 8) >> (7 - x % 8)) & 1];
                    break;
                case 4:
                    pixel = palette[(data.U8(row + x / 2) >> (x % 2 == 0 ? 4 : 0)) & 0x0f];
                    break;
                case 8:
                    pixel = palette[data.U8(row + x)];
                    break;
                case 16: {
                    const std::uint32_t v = data.U16(row + qint64(x) * 2);
                    pixel = qRgb(red.Value(v), green.Value(v), blue.Value(v));
                    break;
                }
                case 24: {
                    const qint64 at = row + qint64(x) * 3;
                    pixel = qRgb(data.U8(at + 2), data.U8(at + 1), data.U8(at));
                    break;
                }
                default: {
                    const std::uint32_t v = data.U32(row + qint64(x) * 4);
                    // With no alpha byte every pixel starts at alpha 0; anyAlpha notes whether a
                    // single pixel had any.
                    const int alpha = hasAlphaByte ? int(v >> 24) : 0;
                    anyAlpha = anyAlpha || alpha != 0;
                    pixel = qRgba(red.Value(v), green.Value(v), blue.Value(v), alpha);
                    break;
                }
            }
            out[x] = pixel;
        }
    }
    // Once any pixel carries alpha, the alpha channel is taken as it is and the mask is not read.
    // Bitmaps below 32 bits never set anyAlpha.
    if (anyAlpha) return image;
    if (!hasMask) {
        // No alpha and no mask: every pixel shows.
        for (int y = 0; y < height; ++y) {
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x) out[x] |= 0xff000000u;
        }
        return image;
    }

    for (int y = 0; y < height; ++y) {
        const qint64 row = maskPos + qint64(height - 1 - y) * maskStride;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const bool transparent = (data.U8(row + x / 8) >> (7 - x % 8)) & 1;
            // A set mask bit makes the pixel fully transparent; a clear one keeps its colour at
            // full alpha.
            out[x] = transparent ? qRgba(0, 0, 0, 0) : (out[x] | 0xff000000u);
        }
    }
    return image;
}

}  // namespace

std::optional<QImage> ReadIcon(const QByteArray& bytes, QString* error) {
    const Bytes file(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size());
    if (!file.Has(0, kDirHeaderSize)) return Refuse(error, QStringLiteral("not an icon file"));
    const int type = file.U16(2);
    // The first field must be 0 and the type 1 for an icon or 2 for a cursor.
    if (file.U16(0) != 0 || (type != 1 && type != 2)) {
        return Refuse(error, QStringLiteral("not an icon file"));
    }
    const int count = file.U16(4);
    if (count == 0) return Refuse(error, QStringLiteral("icon file without images"));
    // count is at most 65535, so the directory end cannot exceed about 1 MB and never wraps.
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
        // Every entry must lie wholly after the directory and hold at least one byte; a single bad
        // entry refuses the whole file, even when another entry is sound.
        if (e.offset < dirEnd || e.size == 0 || !file.Has(e.offset, e.size)) {
            return Refuse(error, QStringLiteral("icon image %1 lies outside the file").arg(i + 1));
        }
        e.depth = EntryDepth(file.Slice(e.offset, e.size));
        entries.push_back(e);
    }

    // The first entry is the starting choice and is replaced only by one strictly better.
    const DirEntry* best = &entries.front();
    for (const DirEntry& e : entries) {
        if (Better(e, *best)) best = &e;
    }
    const Bytes data = file.Slice(best->offset, best->size);
    return data.StartsWithPng() ? DecodePng(data, error) : DecodeBitmap(data, error);
}

std::optional<QImage> ReadIconFile(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Open and read failures carry the path and Qt's text, as in "path: reason".
        return Refuse(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
    }
    // Read one byte past the limit rather than trusting size(), which is 0 for pipes.
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    if (file.error() != QFileDevice::NoError) {
        return Refuse(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
    }
    // More bytes than the limit means the file is longer than any icon is allowed to be.
    if (bytes.size() > kMaxFileSize) {
        return Refuse(error, QStringLiteral("%1: too large for an icon file").arg(path));
    }
    return ReadIcon(bytes, error);
}

}  // namespace files
