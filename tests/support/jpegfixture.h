#pragma once

// JPEG files written by libjpeg itself, for the tests that need what Qt's writer cannot give:
// Qt always subsamples the colour (4:2:0), while cameras and editors also write it whole.

#include <QByteArray>
#include <QImage>

namespace picture_test {

enum class Chroma { Whole, Subsampled };  // 4:4:4, or 4:2:0

// The image as a JPEG of the given quality, baseline or progressive.
QByteArray JpegFile(const QImage& image, Chroma chroma, bool progressive, int quality = 90);

}  // namespace picture_test
