#pragma once

#include <QString>
#include <optional>

#include "picture/picture.h"

// A photo named at start is decoded on a second thread while Qt starts and the window is built,
// so that its decode, most of what a photo adds to the start, overlaps them. The load that then
// names the same file takes the result instead of decoding it again.
namespace files {

// Starts decoding TgtPath + "/" + TgtFile (DecodeImageFile, files/loadimage.h) on a second thread,
// when it is a JPEG: the one kind whose decode never raises Qt's allocation limit, a setting of the
// whole program that the window's own pictures read meanwhile. Any other kind is left to the load.
void StartReadAhead(const QString& TgtPath, const QString& TgtFile);

// DecodeImageFile, or the read-ahead's result when one was started for this file and the file
// is as it was then (its size and modification time), after waiting for it to end. A read-ahead
// of another file is dropped: only the first load after the start can take one.
std::optional<picture::ImportedPicture> DecodeOrTakeReadAhead(const QString& TgtPath,
                                                              const QString& TgtFile);

}  // namespace files
