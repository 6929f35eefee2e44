#pragma once

#include "decoder/protocol.h"

// The decoder process's one job, apart from its confinement: the picture in the descriptor it
// was handed, decoded within the import's budgets (picture/import.h) and made into the answer.
namespace decoder {

// Reads the picture in fd as the request says: a file of the request's kind from its start, or
// data of any kind (at most picture::kMaxPictureFileSize bytes) told by its content. A trial
// request tries what it names instead and, should that succeed, answers with a picture.
Answer Work(int fd, const Request& request);

}  // namespace decoder
