#pragma once

// Pictures the tests draw and the files Qt writes of them, for a test of any room.

#include <QByteArray>
#include <QImage>
#include <QtGlobal>
#include <string>

namespace testing_support {

// The image as a file Qt writes in `format` ("bmp", "jpg", "png"...), at its default quality
// unless told.
QByteArray Encoded(const QImage& image, const char* format, int quality = -1);

// A width x height picture of one colour.
QImage Solid(int width, int height, QRgb color);

// 256 colours in no order, so that a GIF's LZW table fills up and starts again.
QRgb Colour256(int i);
QImage Noise256(int width, int height);

// A test name for a picture size, "w33x32".
std::string SizeName(long long width, long long height);

// The side of the largest square of at most `pixels` pixels.
int LargestSquareSide(qint64 pixels);

}  // namespace testing_support
