#pragma once

// Bitmap files written byte by byte, in every depth, header and row order a reader meets, and
// compressed as RLE8 or RLE4.

#include <QByteArray>
#include <QImage>
#include <vector>

namespace picture_test {

// A bitmap file of the picture: `bits` per pixel (1, 4 and 8 through `palette`, which must hold
// every colour of the picture), an info header of `header` bytes (40, or 108 and 124 for the V4
// and V5 headers), rows bottom-up or, with topDown, top-down as a negative height says.
QByteArray BmpFile(const QImage& picture, int bits, int header, bool topDown,
                   const std::vector<QRgb>& palette = {});

// How a bitmap is stored.
struct BmpStorage {
    int bits = 24;
    bool topDown = false;
    int compression = 0;  // 0 uncompressed, 1 RLE8, 2 RLE4 (picture::kBitmapRgb...)
    int header = 40;
    bool endCode = true;  // an RLE stream closed by its end code, not only by its last end of line
};

// A bitmap file of the picture as `storage` says: Format_Indexed8 for 1 to 8 bits (its colour
// table the palette), Format_RGB32 for 24 and 32. RLE rows code runs of three or more as runs,
// the rest as literal stretches (or single-pixel runs, which are shorter than a literal of one
// or two).
QByteArray BmpFile(const QImage& picture, const BmpStorage& storage);

// Colour noise over a gradient (a scan's fine detail), or for palette depths (Format_Indexed8)
// indices in short runs and noise, so that RLE uses both its run and its literal codes.
QImage TestPicture(int width, int height, int bits);

// A whole bitmap of a photo-like 40x30 picture, as Qt writes it, which the damaged bitmaps are
// cut from.
QByteArray Bmp();

// A 32x32 8- or 4-bit bitmap (compression 1 or 2) whose pixels are the RLE stream given, bottom
// row first; palette colour 0 is a green, colour 1 a red.
QByteArray RleBitmap(int compression, const QByteArray& stream);

}  // namespace picture_test
