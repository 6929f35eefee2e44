#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace picture {

// The rest of an open file up to its end, copied into memory. Never mapped: a mapped file that
// shrinks while it is read (another program rewriting it) ends this one with SIGBUS at the
// first page past its new end, while a read simply ends there. `size` is what the file said it
// holds, used to size the buffer at once; a file that grew or shrank since is read as it now
// is. A size or a content over `cap` bytes is refused, and so is a failed read, with a short
// English reason.
std::optional<QByteArray> ReadWholeFile(QIODevice& file, qint64 size, qint64 cap,
                                        QString* error = nullptr);

}  // namespace picture
