#include "picture/picturecheck.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "picture/bytereader.h"
#include "picture/jpegmarkers.h"
#include "picture/kinds.h"
#include "picture/refuse.h"

namespace picture {

namespace {

bool IsFrameHeader(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool IsProgressive(std::uint8_t marker) {
    return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
}

// The coefficients the decoder keeps for the whole picture when it reads more than one scan: for
// each component its 8x8 blocks (as many as its sampling gives it, rounded up to whole units of
// it), 64 coefficients of 2 bytes each. `frame` is the frame header from its length field on.
std::optional<qint64> CoefficientBytes(ByteReader v, qint64 frame, qint64 width, qint64 height) {
    const qint64 components = v.U8(frame + 7);
    if (components == 0 || v.U16BigEndian(frame) < 8 + 3 * components) return std::nullopt;
    qint64 maxH = 1, maxV = 1;
    for (qint64 i = 0; i < components; ++i) {
        const std::uint8_t sampling = v.U8(frame + 8 + 3 * i + 1);
        const qint64 h = sampling >> 4, vs = sampling & 0x0f;
        if (h < 1 || h > 4 || vs < 1 || vs > 4) return std::nullopt;
        maxH = std::max(maxH, h);
        maxV = std::max(maxV, vs);
    }
    const auto blocks = [](qint64 length, qint64 factor, qint64 maxFactor) {
        const qint64 n = (length * factor + 8 * maxFactor - 1) / (8 * maxFactor);
        return (n + factor - 1) / factor * factor;
    };
    qint64 bytes = 0;
    for (qint64 i = 0; i < components; ++i) {
        const std::uint8_t sampling = v.U8(frame + 8 + 3 * i + 1);
        bytes += blocks(width, sampling >> 4, maxH) * blocks(height, sampling & 0x0f, maxV) * 128;
    }
    return bytes;
}

// Markers from SOI to EOI. Entropy-coded data cannot contain a marker (0xFF is stuffed as
// FF 00), so a scan ends at the first FF that is not followed by 00, a restart marker or fill.
// Bytes between segments that are no marker are skipped, as the decoder skips them (with a
// warning): many cameras and editors leave some there.
std::optional<DeclaredSize> WholeJpeg(ByteReader v, QString* error) {
    if (!v.Has(0, 2) || v.U8(0) != 0xFF || v.U8(1) != 0xD8) return Refuse(error, "not a JPEG file");
    qint64 at = 2;
    bool scanned = false;
    std::optional<DeclaredSize> frame;
    qint64 frameAt = 0, components = 0;
    bool progressive = false;
    while (true) {
        while (v.Has(at, 1) && v.U8(at) != 0xFF) ++at;          // stray bytes
        while (v.Has(at + 1, 1) && v.U8(at + 1) == 0xFF) ++at;  // fill bytes
        if (!v.Has(at, 2)) return Refuse(error, "the JPEG file is cut off");
        const std::uint8_t marker = v.U8(at + 1);
        at += 2;
        if (marker == 0xD9) {
            if (!scanned) return Refuse(error, "the JPEG file has no image data");
            frame->decoderBytes += JpegMarkerBytes(v);
            return frame;
        }
        if (marker == 0x00) continue;  // a stuffed FF among the stray bytes
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        if (!v.Has(at, 2)) return Refuse(error, "the JPEG file is cut off");
        const qint64 length = v.U16BigEndian(at);
        if (length < 2) return Refuse(error, "the JPEG file is damaged");
        if (!v.Has(at, length)) return Refuse(error, "the JPEG file is cut off");
        if (IsFrameHeader(marker) && !frame) {
            if (length < 8) return Refuse(error, "the JPEG file is damaged");
            frame = DeclaredSize{v.U16BigEndian(at + 5), v.U16BigEndian(at + 3)};
            // A height of 0 would be given later by a DNL marker, which the decoder refuses.
            if (frame->Pixels() == 0) return Refuse(error, "the JPEG file declares no size");
            frameAt = at;
            components = v.U8(at + 7);
            progressive = IsProgressive(marker);
        }
        if (marker == 0xDA && frame && !scanned) {
            // Progressive, or the components in scans of their own: every coefficient is kept
            // until the last scan.
            if (length < 3) return Refuse(error, "the JPEG file is damaged");
            if (progressive || v.U8(at + 2) < components) {
                const std::optional<qint64> coefficients =
                    CoefficientBytes(v, frameAt, frame->width, frame->height);
                if (!coefficients) return Refuse(error, "the JPEG file is damaged");
                frame->decoderBytes = *coefficients;
            }
        }
        at += length;
        if (marker != 0xDA) continue;
        if (!frame) return Refuse(error, "the JPEG file has image data before its frame header");
        scanned = true;
        const std::optional<qint64> scanEnd = EndOfScan(v, at);
        if (!scanEnd) return Refuse(error, "the JPEG file is cut off");
        at = *scanEnd;
    }
}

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

// Walks an RLE8 or RLE4 stream; it is whole when it reaches its end code, or an end of line for
// every row.
bool WholeRle(ByteReader v, qint64 at, qint64 rows, bool rle4) {
    qint64 row = 0;
    while (v.Has(at, 2)) {
        const std::uint8_t count = v.U8(at), code = v.U8(at + 1);
        at += 2;
        if (count > 0) continue;  // a run of one value
        if (code == 0) {          // end of line
            if (++row >= rows) return true;
        } else if (code == 1) {  // end of bitmap
            return true;
        } else if (code == 2) {  // move right and down
            if (!v.Has(at, 2)) return false;
            row += v.U8(at + 1);
            at += 2;
        } else {  // literal pixels, padded to an even byte count
            qint64 bytes = rle4 ? (code + 1) / 2 : code;
            bytes += bytes & 1;
            if (!v.Has(at, bytes)) return false;
            at += bytes;
        }
    }
    return false;
}

// A negative height is a top-down bitmap: its first row is the top one.
std::optional<DeclaredSize> WholeBmp(ByteReader v, QString* error) {
    if (!v.Has(0, 18) || v.U8(0) != 'B' || v.U8(1) != 'M') return Refuse(error, "not a BMP file");
    const qint64 pixels = v.U32(10);
    const qint64 headerSize = v.U32(14);
    if (!v.Has(14, headerSize)) return Refuse(error, "the BMP file is cut off");
    qint64 width, height, bits, compression = 0;
    if (headerSize == 12) {
        width = v.U16(18);
        height = v.U16(20);
        bits = v.U16(24);
    } else if (headerSize >= 40) {
        width = std::int32_t(v.U32(18));
        height = std::int32_t(v.U32(22));
        bits = v.U16(28);
        compression = v.U32(30);
    } else {
        return Refuse(error, "the BMP file is damaged");
    }
    if (width <= 0 || height == 0 || pixels < 14 + headerSize)
        return Refuse(error, "the BMP file is damaged");
    const qint64 rows = std::llabs(height);
    const DeclaredSize size{width, rows};
    switch (compression) {
        case 0:  // uncompressed
        case 3:  // bit fields
        case 6: {
            if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
                return Refuse(error, "the BMP file is damaged");
            const qint64 stride = (width * bits + 31) / 32 * 4;
            // Divided rather than multiplied: width and height come from the file.
            if (!v.Has(pixels, 0) || rows > (v.Size() - pixels) / stride)
                return Refuse(error, "the BMP file is cut off");
            return size;
        }
        case 1:  // RLE8
        case 2:  // RLE4
            if (!WholeRle(v, pixels, rows, compression == 2))
                return Refuse(error, "the BMP file is cut off");
            return size;
        default:
            return Refuse(error, "the BMP file uses a compression that is not supported");
    }
}

}  // namespace

std::optional<DeclaredSize> CheckWholePicture(const QString& kind, const QByteArray& bytes,
                                              QString* error) {
    const PictureKind* row = FindPictureKind(kind);
    if (!row) return Refuse(error, "not a picture kind that is checked");
    return row->check(bytes, error);
}

std::optional<DeclaredSize> CheckWholeJpeg(const QByteArray& bytes, QString* error) {
    return WholeJpeg(ByteReader(bytes), error);
}

std::optional<DeclaredSize> CheckWholeGif(const QByteArray& bytes, QString* error) {
    return WholeGif(ByteReader(bytes), error);
}

std::optional<DeclaredSize> CheckWholeBmp(const QByteArray& bytes, QString* error) {
    return WholeBmp(ByteReader(bytes), error);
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

}  // namespace picture
