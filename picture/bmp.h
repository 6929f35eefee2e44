#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QString>
#include <QtGlobal>
#include <optional>

#include "picture/bitmaprows.h"
#include "picture/picture.h"

// BMP files: the check that a file is whole, what it declares, its reader (Qt's), and its strip
// reader for bitmaps too large to hold whole or RLE-compressed.
namespace picture {

// The largest bitmap file read in strips. Memory does not grow with it, only the time to read
// it (about a second from the page cache, a few from a disk): 1 GiB holds a 24-bit scan of 350
// megapixels, over twice a 1200 dpi scan of an A4 page.
constexpr qint64 kMaxStreamedFileSize = qint64(1) << 30;

// Whether the bytes hold a whole BMP file: its headers and every pixel row, or its RLE stream up
// to its end (Qt's decoder accepts a cut-off file and fills the missing rows with black).
// Declares the width and the number of rows (a top-down bitmap's negative height counted as
// rows). On std::nullopt a short English reason goes to *error.
std::optional<DeclaredSize> CheckWholeBmp(const QByteArray& bytes, QString* error = nullptr);

// The whole bitmap, as Qt's decoder reads it.
std::optional<ImportedPicture> DecodeBmp(const QByteArray& bytes, const DeclaredSize& size,
                                         QString* error);

// Every RLE bitmap, and one whose 32-bit image would pass the reader's allocation limit
// (QImageReader::allocationLimit), is read in strips (StreamBitmap): the latter is never held
// whole, so neither that limit nor the pixel budget applies to it, and its file may be up to
// kMaxStreamedFileSize.
std::optional<ImportedPicture> StreamBmp(QIODevice& file, qint64 fileSize, bool* streamed,
                                         QString* error);

// ---- Reading in strips ------------------------------------------------------------------------

// A BMP file's layout, as far as its pixels are read in strips.
struct BitmapLayout {
    qint64 width = 0;
    qint64 height = 0;  // rows, whichever way they are stored
    bool topDown = false;
    int bits = 0;         // 1, 4, 8, 24 or 32
    int compression = 0;  // kBitmapRgb, kBitmapRle8 or kBitmapRle4
    qint64 pixels = 0;    // where the pixel data starts
    PixelFormat format;   // the palette of 1- to 8-bit bitmaps
};

constexpr int kBitmapRgb = 0;
constexpr int kBitmapRle8 = 1;
constexpr int kBitmapRle4 = 2;

// Enough of a BMP file's first bytes for every header and palette.
constexpr qint64 kBitmapHeadSize = 14 + 124 + 256 * 4;

// The widest bitmap read in strips: one row of it is held decoded (4 MiB). Wider ones exist
// nowhere outside test files.
constexpr qint64 kMaxStreamedWidth = qint64(1) << 20;
// The most pixels a bitmap read in strips may declare. Nothing of their number is held, but each
// costs time, and an RLE file of a few bytes may declare any size: a billion is about two
// seconds here, several times a 1200 dpi scan of an A4 page (140 megapixels).
constexpr qint64 kMaxStreamedPixels = 1'000'000'000;

// The layout of the BMP file whose first bytes are `head` (kBitmapHeadSize or the whole file),
// when StreamBitmap reads it: a Windows header of 40, 108 or 124 bytes, uncompressed with 1, 4,
// 8, 24 or 32 bits (the last without an alpha channel), or RLE8 or RLE4. Any other kind (OS/2
// headers, bit fields, 16 bits, alpha) gives std::nullopt: those are left to Qt's decoder, but
// for RLE ones (IsRleBitmap), which are refused.
std::optional<BitmapLayout> StreamableBitmap(const QByteArray& head);

// Whether the BMP file whose first bytes are `head` is compressed with RLE8 or RLE4, whatever
// its header: Qt's decoder leaves the pixels such a stream skips uninitialised, so these are
// read by StreamBitmap or not at all.
bool IsRleBitmap(const QByteArray& head);

// Reads the pixels of a bitmap of that layout from `file` (seekable) a strip at a time and
// resamples each strip onto the canvas (CanvasFit) as it arrives, so that memory stays a few
// megabytes whatever the picture's size. The result is the canvas-sized image of the picture
// (ImportedPicture::fitted), equal to what CanvasImage makes of Qt's decode of the same file. A
// file cut off before its last row or its RLE end, and a picture wider than kMaxStreamedWidth or
// of more than kMaxStreamedPixels pixels, give std::nullopt and a short English reason.
std::optional<QImage> StreamBitmap(QIODevice& file, const BitmapLayout& layout,
                                   QString* error = nullptr);

}  // namespace picture
