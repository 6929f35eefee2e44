/*
 * Turns one stored row of a Windows bitmap into width QRgb pixels, with one function per depth.
 * RowDecoderFor picks it, and the function reads the row through ByteReader. Only the 32-bit
 * decoder can return true.
 */
#include "picture/bitmaprows.h"

namespace picture {

namespace {

template <int kBits>
bool IndexedRow(ByteReader row, const PixelFormat& f, QRgb* out, int width) {
    constexpr int kPerByte = 8 / kBits;
    constexpr unsigned kMask = (1u << kBits) - 1;
    for (int x = 0; x < width; ++x) {
        // Pixels are packed from the high bits down: with 4 bits, x 0 takes shift 4 and x 1 takes
        // shift 0.
        const int shift = (kPerByte - 1 - x % kPerByte) * kBits;
        // The mask keeps the index below 256, within the palette array.
        out[x] = f.palette[(row.U8(x / kPerByte) >> shift) & kMask];
    }
    return false;
}

bool Row16(ByteReader row, const PixelFormat& f, QRgb* out, int width) {
    for (int x = 0; x < width; ++x) {
        const std::uint32_t v = row.U16(qint64(x) * 2);
        out[x] = qRgb(f.red.Value(v), f.green.Value(v), f.blue.Value(v));
    }
    return false;
}

bool Row24(ByteReader row, const PixelFormat&, QRgb* out, int width) {
    for (int x = 0; x < width; ++x) {
        const qint64 at = qint64(x) * 3;
        out[x] = qRgb(row.U8(at + 2), row.U8(at + 1), row.U8(at));
    }
    return false;
}

bool Row32(ByteReader row, const PixelFormat& f, QRgb* out, int width) {
    bool anyAlpha = false;
    for (int x = 0; x < width; ++x) {
        const std::uint32_t v = row.U32(qint64(x) * 4);
        // Without alphaByte, every pixel gets alpha 0 and the row reports none.
        const int alpha = f.alphaByte ? int(v >> 24) : 0;
        anyAlpha = anyAlpha || alpha != 0;
        out[x] = qRgba(f.red.Value(v), f.green.Value(v), f.blue.Value(v), alpha);
    }
    return anyAlpha;
}

}  // namespace

RowDecoder RowDecoderFor(int bits) {
    switch (bits) {
        case 1:
            return IndexedRow<1>;
        case 4:
            return IndexedRow<4>;
        case 8:
            return IndexedRow<8>;
        case 16:
            return Row16;
        case 24:
            return Row24;
        // Any depth not listed, 32 or otherwise, is read as 32 bits.
        default:
            return Row32;
    }
}

}  // namespace picture
