#pragma once

#include <QString>
#include <span>

#include "picture/picture.h"

// The kinds of picture the import reads: one row each. The import, the completeness check, the
// fuzz target, the desktop entry's MIME types (by a test) and the tests all read this table, so a
// new kind is one row here and its reader.
namespace picture {

// Every kind, in a fixed order: the fuzz inputs kept in fuzz/ pick their kind by their first
// byte as an index into this table, so a new kind goes at the end.
std::span<const PictureKind> PictureKinds();

// The kind of a picture file: the text after the last "." of its name in lower case, the whole
// name in lower case when it has no dot ("Photo.JPG" -> "jpg", "bmp" -> "bmp").
QString ImageKind(const QString& TgtFile);

// The row for a file name's kind (ImageKind), or nullptr when no kind is read.
const PictureKind* FindPictureKind(const QString& TgtFile);

}  // namespace picture
