#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

#include "picture/picture.h"

namespace picture {

// Whether the bytes of a picture file hold a whole picture of its kind, and the size it declares:
// the check of the file's kind in the kinds table (picture/kinds.h), by its extension.
//
// Qt's decoders accept a cut-off JPEG, GIF or BMP and fill the missing part with grey or black,
// so a half-copied file would otherwise reach the canvas. This walks the file's structure only
// as far as needed to find the end of the (first) picture: a JPEG's markers up to EOI after a
// scan, a GIF's blocks up to the end of its first image, a BMP's headers and pixel rows (or RLE
// stream up to its end). It decodes nothing but a GIF whose image data lacks its closing empty
// sub-block, whose codes it counts to see whether every pixel is there; other damage inside the
// compressed data is left to the decoder.
//
// The declared size is a JPEG's frame size, a GIF's logical screen widened to its first image,
// a BMP's width and height (a top-down bitmap's negative height counted as rows), an icon's
// largest image.
//
// Any kind not in the table gives std::nullopt. On std::nullopt a short English reason goes to
// *error.
std::optional<DeclaredSize> CheckWholePicture(const QString& kind, const QByteArray& bytes,
                                              QString* error = nullptr);

// The check of each kind.
std::optional<DeclaredSize> CheckWholeJpeg(const QByteArray& bytes, QString* error = nullptr);
std::optional<DeclaredSize> CheckWholeGif(const QByteArray& bytes, QString* error = nullptr);
std::optional<DeclaredSize> CheckWholeBmp(const QByteArray& bytes, QString* error = nullptr);
// An icon's directory: present whole, each image's bytes inside the file. The images themselves
// are checked by the icon reader.
std::optional<DeclaredSize> CheckIconDirectory(const QByteArray& bytes, QString* error = nullptr);

}  // namespace picture
