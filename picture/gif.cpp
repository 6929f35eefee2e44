#include "picture/gif.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "picture/bytereader.h"
#include "picture/qtreader.h"
#include "picture/refuse.h"

namespace picture {

namespace {

// Skips a chain of data sub-blocks; false when the chain runs past the end.
bool SkipSubBlocks(ByteReader v, qint64& at) {
    while (true) {
        if (!v.Has(at, 1)) return false;
        const qint64 length = v.U8(at);
        ++at;
        if (length == 0) return true;
        if (!v.Has(at, length)) return false;
        at += length;
    }
}

// How many pixels the LZW codes in the sub-blocks from `at` to `end` give, counted as the
// decoder counts them, stopping at the end code or once `wanted` is reached. Only the length of
// each table entry's string is kept: the pixels themselves do not matter here.
qint64 LzwPixels(ByteReader v, qint64 at, qint64 end, int codeSize, qint64 wanted) {
    constexpr int kMaxCodes = 4096;
    std::vector<qint64> length(kMaxCodes, 0);
    const int clear = 1 << codeSize, stop = clear + 1;
    for (int i = 0; i < clear; ++i) length[std::size_t(i)] = 1;
    int width = codeSize + 1, next = stop + 1, previous = -1;
    std::uint32_t bits = 0;
    int count = 0;
    qint64 pixels = 0;
    while (at < end) {
        const qint64 blockEnd = at + 1 + v.U8(at);
        for (++at; at < blockEnd; ++at) {
            bits |= std::uint32_t(v.U8(at)) << count;
            count += 8;
            while (count >= width) {
                const int code = int(bits & ((1u << width) - 1));
                bits >>= width;
                count -= width;
                if (code == clear) {
                    width = codeSize + 1;
                    next = stop + 1;
                    previous = -1;
                    continue;
                }
                if (code == stop) return pixels;
                if (previous < 0) {
                    pixels += 1;
                } else {
                    // A code not yet in the table is the previous string and its first pixel.
                    const qint64 previousLength = length[std::size_t(previous)];
                    pixels += code < next ? length[std::size_t(code)] : previousLength + 1;
                    if (next < kMaxCodes) {
                        length[std::size_t(next)] = previousLength + 1;
                        if (++next >= 1 << width && width < 12) ++width;
                    }
                }
                previous = code;
                if (pixels >= wanted) return pixels;
            }
        }
    }
    return pixels;
}

// Header, colour tables and blocks up to the end of the first image's data. The trailer is
// not required: the picture shown is the first image, and many writers leave it off. Some also
// leave off the empty sub-block that closes the image data; such an image is whole when its
// codes give every pixel.
std::optional<DeclaredSize> WholeGif(ByteReader v, QString* error) {
    if (!v.Has(0, 13) || v.U8(0) != 'G' || v.U8(1) != 'I' || v.U8(2) != 'F')
        return Refuse(error, "not a GIF file");
    DeclaredSize size{v.U16(6), v.U16(8)};
    const std::uint8_t screenFlags = v.U8(10);
    qint64 at = 13;
    if (screenFlags & 0x80) at += 3 * (qint64(2) << (screenFlags & 7));
    while (true) {
        if (!v.Has(at, 1)) return Refuse(error, "the GIF file is cut off");
        const std::uint8_t block = v.U8(at);
        if (block == 0x21) {  // extension: label, then sub-blocks
            at += 2;
            if (!SkipSubBlocks(v, at)) return Refuse(error, "the GIF file is cut off");
        } else if (block == 0x2C) {  // image descriptor
            if (!v.Has(at, 10)) return Refuse(error, "the GIF file is cut off");
            const qint64 left = v.U16(at + 1), top = v.U16(at + 3);
            const qint64 width = v.U16(at + 5), height = v.U16(at + 7);
            size.width = std::max(size.width, left + width);
            size.height = std::max(size.height, top + height);
            const std::uint8_t flags = v.U8(at + 9);
            at += 10;
            if (flags & 0x80) at += 3 * (qint64(2) << (flags & 7));
            if (!v.Has(at, 1)) return Refuse(error, "the GIF file is cut off");
            const std::uint8_t codeSize = v.U8(at);
            if (codeSize < 1 || codeSize > 11) return Refuse(error, "the GIF file is damaged");
            ++at;
            const qint64 data = at;
            while (true) {
                if (!v.Has(at, 1)) break;  // no closing sub-block
                const qint64 length = v.U8(at);
                if (length == 0) return size;
                if (!v.Has(at + 1, length)) {
                    // The trailer right after the data, where the closing sub-block belongs.
                    if (length == 0x3B && at == v.Size() - 1) break;
                    return Refuse(error, "the GIF file is cut off");
                }
                at += 1 + length;
            }
            if (LzwPixels(v, data, at, codeSize, width * height) < width * height)
                return Refuse(error, "the GIF file is cut off");
            return size;
        } else if (block == 0x3B) {
            return Refuse(error, "the GIF file holds no image");
        } else {
            return Refuse(error, "the GIF file is damaged");
        }
    }
}

}  // namespace

std::optional<DeclaredSize> CheckWholeGif(const QByteArray& bytes, QString* error) {
    return WholeGif(ByteReader(bytes), error);
}

std::optional<ImportedPicture> DecodeGif(const QByteArray& bytes, const DeclaredSize&,
                                         QString* error) {
    return DecodeWithQt(bytes, "gif", error);
}

}  // namespace picture
