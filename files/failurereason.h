#pragma once

#include <QString>

namespace files {

// The reason for a failed write in the user's language, from the system's text for it: no
// permission, no space, a read-only disk, a file too large, not found and is a folder have
// Japanese texts of our own; any other text is returned as it is.
QString JapaneseFailureReason(const QString& systemText);
// The same from the system's error number (errno); the system's text for any other.
QString JapaneseFailureReason(int code);

}  // namespace files
