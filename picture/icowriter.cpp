#include "picture/icowriter.h"

#include <cstdint>

#include "picture/picture.h"

namespace picture {

namespace {

constexpr int kSide = kIconSide;
constexpr int kDirSize = 6 + 16;
constexpr int kInfoHeaderSize = 40;
constexpr int kColorBytes = kSide * kSide * 4;
constexpr int kMaskStride = (kSide + 31) / 32 * 4;
constexpr int kMaskBytes = kMaskStride * kSide;

void Put8(QByteArray& out, int v) {
    out.append(char(v & 0xff));
}
void Put16(QByteArray& out, std::uint32_t v) {
    Put8(out, int(v));
    Put8(out, int(v >> 8));
}
void Put32(QByteArray& out, std::uint32_t v) {
    Put16(out, v);
    Put16(out, v >> 16);
}

}  // namespace

QByteArray EncodeIcon(const QImage& image32, QRgb keyRgb) {
    if (image32.width() != kSide || image32.height() != kSide) return {};
    const QImage image = image32.convertToFormat(QImage::Format_RGB32);
    const QRgb key = keyRgb & 0x00ffffffu;
    auto isKey = [&](int x, int y) { return (image.pixel(x, y) & 0x00ffffffu) == key; };

    QByteArray out;
    out.reserve(kDirSize + kInfoHeaderSize + kColorBytes + kMaskBytes);

    // ICONDIR and its one entry.
    Put16(out, 0);
    Put16(out, 1);  // icon, not cursor
    Put16(out, 1);
    Put8(out, kSide);
    Put8(out, kSide);
    Put8(out, 0);  // no palette
    Put8(out, 0);
    Put16(out, 1);   // planes
    Put16(out, 32);  // bits per pixel
    Put32(out, kInfoHeaderSize + kColorBytes + kMaskBytes);
    Put32(out, kDirSize);

    // BITMAPINFOHEADER; the height counts the colour rows and the mask rows.
    Put32(out, kInfoHeaderSize);
    Put32(out, kSide);
    Put32(out, 2 * kSide);
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, 0);  // uncompressed
    Put32(out, kColorBytes + kMaskBytes);
    for (int i = 0; i < 4; ++i) Put32(out, 0);  // resolution and palette fields

    // Colour rows bottom-up, BGRA; alpha agrees with the mask.
    for (int y = kSide - 1; y >= 0; --y) {
        for (int x = 0; x < kSide; ++x) {
            const QRgb p = image.pixel(x, y);
            if (isKey(x, y)) {
                Put32(out, 0);
            } else {
                Put8(out, qBlue(p));
                Put8(out, qGreen(p));
                Put8(out, qRed(p));
                Put8(out, 0xff);
            }
        }
    }

    // AND mask rows bottom-up, most significant bit first, rows padded to 4 bytes.
    for (int y = kSide - 1; y >= 0; --y) {
        QByteArray row(kMaskStride, '\0');
        for (int x = 0; x < kSide; ++x) {
            if (isKey(x, y)) row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        }
        out.append(row);
    }
    return out;
}

}  // namespace picture
