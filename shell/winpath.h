#pragma once

#include <QString>

namespace shell {

// The folder known by a display name (mostly Japanese, compared exactly: case and character
// width matter), without a trailing separator. An unknown name gives the desktop. A per-user
// folder is created when missing; an empty string when the location cannot be found.
QString GetSpecialFolder(const QString& name);

// The desktop folder, created when missing.
QString GetDesktopPath();

}  // namespace shell
