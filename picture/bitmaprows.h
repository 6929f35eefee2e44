#pragma once

#include <QRgb>
#include <QtGlobal>
#include <array>
#include <bit>
#include <cstdint>

#include "picture/bytereader.h"

// The pixel rows of Windows bitmaps, shared by the icon reader and the streamed BMP decoder.
namespace picture {

// One channel of a BI_BITFIELDS pixel, scaled to 0..255. A mask that is empty or not one run of
// bits gives 0: such files are rare and this keeps every value in range.
class Channel {
  public:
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
        if (max_ == 255) return int(v);  // the usual byte, without a division per pixel
        return int((v * 255 + max_ / 2) / max_);
    }

  private:
    std::uint32_t mask_ = 0;
    int shift_ = 0;
    std::uint64_t max_ = 0;
};

// How a pixel value of 1 to 32 bits becomes a colour. Indices past the palette's end show
// black, as they would on screen.
struct PixelFormat {
    std::array<QRgb, 256> palette{};
    Channel red{0}, green{0}, blue{0};
    bool alphaByte = false;  // 32 bits: the top byte is alpha unless the masks claim it
};

// One row of pixels per depth, from the row's bytes (checked by the caller) into `out`. The
// 32-bit row says whether any pixel had alpha.
using RowDecoder = bool (*)(ByteReader row, const PixelFormat& f, QRgb* out, int width);

// The row decoder of a depth of 1, 4, 8, 16, 24 or 32 bits.
RowDecoder RowDecoderFor(int bits);

// Bytes in one stored row: rows are padded to four bytes.
inline qint64 Stride(qint64 width, int bits) {
    return (width * bits + 31) / 32 * 4;
}

}  // namespace picture
