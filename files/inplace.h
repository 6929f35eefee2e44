#pragma once

#include <QByteArray>
#include <QString>

// Writing a file's new content over its old one, for a folder that refuses new files (so no
// temporary file can be made for an atomic replace) while the file itself may be written.
namespace files {

enum class InPlace {
    Written,    // the file holds exactly the new bytes
    NotOpened,  // the file could not be opened for writing; nothing was touched
    Failed,     // refused or failed after it was opened; *reason says why
};

// Writes bytes over the existing regular file at path, never truncating it first: the space the
// new content needs is reserved before the first byte is written (by the C library where the
// file system cannot), and the length is cut only after every byte is in place. A full disk or a
// file-size limit is therefore refused before the old content is touched; only an error of the
// device itself part-way can leave it mixed. Where no space can be reserved at all, the bytes
// past the old end are written first, so that a full disk still fails before the old ones.
// Anything but a regular file is refused without waiting on it (SpecialFileReason). *reason is
// the system's text for the cause, or ours.
InPlace WriteInPlace(const QString& path, const QByteArray& bytes, QString* reason);

// Whether path names an existing FIFO, device or socket (a symbolic link is followed): nothing
// that is written there is kept as a file, and opening a FIFO waits for a reader.
bool IsSpecialFile(const QString& path);

// Why such a file is not written, in the user's language.
QString SpecialFileReason();

}  // namespace files
