#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "picture/picture.h"

// GIF files: the check that a file is whole, what it declares, and its reader (Qt's).
namespace picture {

// Whether the bytes hold a whole GIF file: its header, colour tables and blocks up to the end of
// its first image's data (Qt's decoder accepts a cut-off file and fills the missing part). The
// trailer is not required, nor the empty sub-block that closes the image data: many writers
// leave them off, and such an image is whole when its codes give every pixel. Declares the
// logical screen widened to the first image. On std::nullopt a short English reason goes to
// *error.
std::optional<DeclaredSize> CheckWholeGif(const QByteArray& bytes, QString* error = nullptr);

// The first image, as Qt's decoder reads it.
std::optional<ImportedPicture> DecodeGif(const QByteArray& bytes, const DeclaredSize& size,
                                         QString* error);

}  // namespace picture
