#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>
#include <span>

#include "files/import.h"
#include "files/picturecheck.h"

// The kinds of picture the import reads: one row each. The import, the completeness check, the
// fuzz target, the desktop entry's MIME types (by a test) and the tests all read this table, so a
// new kind is one row here and its reader.
namespace files {

struct PictureKind {
    // The file name's extension, in lower case without the dot (ImageKind).
    const char* extension;
    // Its MIME types, separated by ';' as in a desktop entry: the file managers' names for it.
    const char* mimeTypes;
    // Whether the bytes hold a whole picture of this kind, and what it declares (the size, and
    // the memory its decoder needs beside its output).
    std::optional<DeclaredSize> (*check)(const QByteArray& bytes, QString* error);
    // The bytes of the largest image the decoder holds for a picture that declares `size`.
    qint64 (*decodedBytes)(const DeclaredSize& size);
    // The reader of a whole file of this kind that its check passed, with what it declared.
    std::optional<ImportedPicture> (*decode)(const QByteArray& bytes, const DeclaredSize& size,
                                             QString* error);
    // A reader that takes the file (seekable, at its start) a strip at a time, never holding it
    // whole, for the files it wants; nullptr for kinds always read whole. It sets *streamed
    // when it took the file, and only then its result counts.
    std::optional<ImportedPicture> (*stream)(QIODevice& file, qint64 fileSize, bool* streamed,
                                             QString* error);

    QStringList MimeTypes() const;
};

// Every kind, in a fixed order: the fuzz inputs kept in fuzz/ pick their kind by their first
// byte as an index into this table, so a new kind goes at the end.
std::span<const PictureKind> PictureKinds();

// The row for a file name's kind (ImageKind), or nullptr when no kind is read.
const PictureKind* FindPictureKind(const QString& TgtFile);

}  // namespace files
