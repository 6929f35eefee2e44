#pragma once

#include <QString>
#include <memory>

#include "decoder/client.h"

// A picture named at start is handed to a decoder process of its own at once, which decodes it
// while Qt starts and the window is built. The load that then names the same file takes that
// decoder's job instead of starting another.
namespace files {

// Opens TgtPath + "/" + TgtFile and starts decoding it (StartDecodeImageFile, files/loadimage.h)
// in a decoder started for it alone, which loads only what its kind needs. A file that cannot be
// opened is left to the load, which says so.
void StartReadAhead(const QString& TgtPath, const QString& TgtFile);

// The read-ahead's job, when one was started for this file and the file is still the one it
// opened then: the same device and inode, size and modification time. Otherwise nothing, and a
// read-ahead of another file or of a file replaced since is ended: only the first load after the
// start can take one.
std::unique_ptr<decoder::Job> TakeReadAhead(const QString& TgtPath, const QString& TgtFile);

}  // namespace files
