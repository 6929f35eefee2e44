#pragma once

#include <QByteArray>
#include <QString>

namespace files {

// Whether the bytes of a "jpg", "gif" or "bmp" file hold a whole picture of that kind.
//
// Qt's decoders accept a cut-off JPEG, GIF or BMP and fill the missing part with grey or black,
// so a half-copied file would otherwise reach the canvas. This walks the file's structure only
// as far as needed to find the end of the (first) picture: a JPEG's markers up to EOI after a
// scan, a GIF's blocks up to the end of its first image, a BMP's headers and pixel rows (or RLE
// stream up to its end). It does not decode anything; damage inside the compressed data is left
// to the decoder. Any other kind gives false. On false a short English reason goes to *error.
bool IsWholePicture(const QString& kind, const QByteArray& bytes, QString* error = nullptr);

}  // namespace files
