#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "picture/picture.h"

// JPEG files: the check that a file is whole, what it declares, and its reader.
namespace picture {

// The shortest longest side a large JPEG is decoded at: the decoder scales by 1/2, 1/4 or 1/8
// as it decodes, and the coarsest of these that still gives this many pixels is taken. Each
// decoded pixel is the decoder's reduction of the pixels it stands for, close to their average
// but not placed exactly where they lie, so the fit needs many of them in each canvas pixel:
// measured on gradients with sharp discs (4:4:4 and 4:2:0, 300x600 to 6000x4000),
// 20 decoded pixels across a canvas pixel kept every canvas pixel within 1.8 levels of the exact
// average of the full decode, 16 already let some past 2.
constexpr int kJpegDecodeSide = 20 * kIconSide;

// Whether the bytes hold a whole JPEG file: its markers walked from SOI to EOI after a scan
// (Qt's decoder accepts a cut-off file and fills the missing part with grey). Declares the frame
// size and, as decoderBytes, what the decoder holds beside its output: every coefficient of a
// picture in more than one scan, and the marker segments it is given (JpegMarkerBytes). On
// std::nullopt a short English reason goes to *error.
std::optional<DeclaredSize> CheckWholeJpeg(const QByteArray& bytes, QString* error = nullptr);

// The bytes of the image the decoder puts out for a JPEG of that size, at the scale it is read
// at (kJpegDecodeSide).
qint64 JpegDecodedBytes(const DeclaredSize& size);

// A large JPEG is decoded scaled down (the decoder scales by 1/2, 1/4 or 1/8 while decoding), so
// a 24-megapixel photo never exists at full size; the fit then weighs each decoded pixel by the
// part of the picture it stands for (ImportedPicture::scale). The picture is turned upright by
// its EXIF orientation; the decoder scales it as stored, before it is turned.
std::optional<ImportedPicture> DecodeJpeg(const QByteArray& bytes, const DeclaredSize& declared,
                                          QString* error);

}  // namespace picture
