#pragma once

// Builds small icon files for the tests, so that every fixture shows what it contains.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QRgb>
#include <string>
#include <vector>

namespace picture_test {

// One symbol of an ASCII-art grid: the raw value written into the bitmap (a palette index,
// a 16-bit word, 0xRRGGBB or 0xAARRGGBB), its AND-mask bit and the pixel a reader should give.
// An expected pixel with alpha 0 means "transparent, colour irrelevant".
struct Symbol {
    char symbol;
    quint32 raw;
    bool maskBit = false;
    QRgb expected;
};

using Art = std::vector<std::string>;  // top row first, all rows as long

// The fields of one uncompressed (or bit-field) bitmap entry.
struct Bitmap {
    int width = 0;
    int height = 0;
    int bits = 32;
    quint32 compression = 0;
    std::vector<QRgb> palette;    // written as RGBQUADs; clrUsed says its length when short
    std::vector<quint32> masks;   // BI_BITFIELDS masks, written after the header
    std::vector<quint32> values;  // one per pixel, top row first
    std::vector<bool> mask;       // one per pixel, top row first; true = transparent
};

Bitmap BitmapFromArt(int bits, const Art& art, const std::vector<Symbol>& legend);
QImage ExpectedFromArt(const Art& art, const std::vector<Symbol>& legend);

// BITMAPINFOHEADER + palette + masks + colour rows bottom-up + AND mask bottom-up.
QByteArray BitmapBytes(const Bitmap& bitmap);

// A PNG file of the image, as Qt writes it.
QByteArray PngBytes(const QImage& image);

struct Entry {
    int dirWidth;  // 256 is written as 0
    int dirHeight;
    int dirBits;
    QByteArray data;
};
Entry BitmapEntry(const Bitmap& bitmap);
Entry PngEntry(const QImage& image);

// ICONDIR, the entries' directory and their data, in order.
QByteArray IconFile(const std::vector<Entry>& entries, int type = 1);

// A width x height bitmap of one colour, opaque, 24-bit unless told (indexed ones get a
// one-colour palette, 16-bit ones the colour cut to 5-5-5).
Bitmap Solid(int width, int height, QRgb color, int bits = 24);

// A 16x16 icon: a 24-bit bitmap with a transparent 4x4 corner at its bottom-right.
QByteArray Icon16();

// Little-endian patching of fixture bytes.
void Put16(QByteArray& bytes, int at, quint32 value);
void Put32(QByteArray& bytes, int at, quint32 value);
quint32 Get16(const QByteArray& bytes, int at);
quint32 Get32(const QByteArray& bytes, int at);

// Every pixel as expected: transparent ones need alpha 0, the others the exact ARGB value.
// The key colour the editor starts with.
inline const QRgb kIconKey = qRgb(191, 205, 219);

// A 32x32 canvas in which every pixel differs from its neighbours, with key pixels (kIconKey)
// where the art has a '.'; the art is repeated over the canvas.
QImage KeyedCanvas(const Art& art = {"..x.", "x.xx", "xxxx", "x..x"});

::testing::AssertionResult SamePixels(const QImage& got, const QImage& want);

}  // namespace picture_test
