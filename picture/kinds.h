#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <span>

#include "picture/picture.h"

// The kinds of picture the import reads: one row each, whose check and readers are in the kind's
// own file (picture/bmp.h, gif.h, ico.h, jpeg.h). The import, the fuzz target, the desktop
// entry's and the AppStream metadata's MIME types (written from it at build time) and the tests
// all read this table, so a new kind is its file and one row here (and its test fixture).
namespace picture {

// Every kind, in a fixed order: the fuzz inputs kept in fuzz/ pick their kind by their first
// byte as an index into this table, so a new kind goes at the end.
std::span<const PictureKind> PictureKinds();

// The kind of a picture file: the text after the last "." of its name in lower case, the whole
// name in lower case when it has no dot ("Photo.JPG" -> "jpg", "bmp" -> "bmp").
QString ImageKind(const QString& TgtFile);

// The row for a file name's kind (ImageKind), or nullptr when no kind is read.
const PictureKind* FindPictureKind(const QString& TgtFile);

// Whether the bytes hold a whole picture of `kind` (a file name or its ImageKind), and what it
// declares: the check of the kind's row. Qt's decoders accept a cut-off JPEG, GIF or BMP and fill
// the missing part with grey or black, so a half-copied file would otherwise reach the canvas;
// each kind's check (in its own file) walks the file's structure only as far as needed to find
// the end of its first picture. Any kind not in the table gives std::nullopt. On std::nullopt a
// short English reason goes to *error.
std::optional<DeclaredSize> CheckWholePicture(const QString& kind, const QByteArray& bytes,
                                              QString* error = nullptr);

}  // namespace picture
