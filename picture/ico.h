#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

#include "picture/picture.h"

namespace picture {

// Reads a Windows icon file (a cursor file is read the same way, its hot spot ignored).
//
// Of several images the 32x32 one is taken, the deepest of them if there are more; without a
// 32x32 image the largest (by area, then colour depth); on a tie the first. The result is a
// Format_ARGB32 image at the entry's own size (at most 256x256) whose transparent pixels have
// alpha 0: bitmaps of 1 to 24 bits take their transparency from the AND mask, 32-bit ones from
// their alpha channel, or from the mask when the alpha is zero throughout. PNG-compressed
// entries are decoded by Qt.
//
// We read icons ourselves because Qt's own reader ignores the AND mask of 16-, 24- and 32-bit
// entries. Anything malformed (directory, offsets, sizes, dimensions, palette, a truncated
// bitmap or mask) gives std::nullopt and, when asked, a short English reason in *error.
std::optional<QImage> ReadIcon(const QByteArray& bytes, QString* error = nullptr);

// The same for a file on disk; a file that cannot be read is refused with the reason.
std::optional<QImage> ReadIconFile(const QString& path, QString* error = nullptr);

// Whether the bytes hold an icon file's whole directory, each image's bytes inside the file. The
// images themselves are checked by the icon reader. Declares the largest image.
std::optional<DeclaredSize> CheckIconDirectory(const QByteArray& bytes, QString* error = nullptr);

// The icon's image (ReadIcon) to place at its own size, with a clean mask: alpha only 0 or 255.
std::optional<ImportedPicture> DecodeIcon(const QByteArray& bytes, const DeclaredSize& size,
                                          QString* error);

}  // namespace picture
