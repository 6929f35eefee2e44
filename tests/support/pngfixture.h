#pragma once

// PNG files for the tests beyond what Qt writes (icofixture.h has PngBytes, slowfiles.h PNG
// streams of many chunks).

#include <QByteArray>
#include <QtGlobal>

namespace picture_test {

// A PNG whose header declares width x height: a real 2x2 PNG with its IHDR size and checksum
// rewritten, so that Qt's reader reports that size without a pixel more being there; with its
// bit depth and colour type too when given (16, 6: 16-bit RGBA).
QByteArray PngDeclaring(quint32 width, quint32 height, int depth = 0, int colourType = -1);

}  // namespace picture_test
