#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace settings {

// The classic INI layout: "[Section]" lines, "key=value" lines, ";" comment lines. Section and key
// names match without regard to case; blanks around names and values do not count. Files are UTF-8.

// The largest settings file read or rewritten. The program's own file is one short line; this
// leaves room for any hand-written comments while a runaway file still costs milliseconds.
constexpr qint64 kIniMaxBytes = 1024 * 1024;

// The value of `key` in `section` of `file`: at most 255 characters, empty when the key, the
// section or the file is missing. A file that is not a regular file (a FIFO, a device, a folder)
// or is larger than kIniMaxBytes counts as missing; it is never waited on.
QString IniRead(const QString& section, const QString& key, const QString& file);

// Sets `key` in `section` of `file` to `value`, adding the section or key when missing and keeping
// every other line as it was. Names longer than 128 characters are cut to 128. The file is replaced
// in one step and every write is checked, so a failed write (a full disk) leaves the old file.
// False when nothing was written: the file could not be read or replaced, is not a regular file or
// is larger than kIniMaxBytes (it is then left as it is), or a name or value cannot be stored in
// this layout (an empty name, a line break, "]" in a section name, "=" in a key name).
bool IniWrite(const QString& section, const QString& key, const QString& value,
              const QString& file);

// The same two on the text of a file: the value found, or the whole new text (nullopt when the
// name or value cannot be stored).
QString IniValue(const QByteArray& content, const QString& section, const QString& key);
std::optional<QByteArray> IniWithValue(const QByteArray& content, const QString& section,
                                       const QString& key, const QString& value);

// The program's own settings file: beside the executable, named after it with ".ini"; when the
// executable's folder cannot be written, <config folder>/<name>/<name>.ini. Computed once, then
// kept.
QString IniPath();

// IniRead and IniWrite on IniPath(); the write creates the folder of the file when missing.
QString SettingRead(const QString& section, const QString& key);
bool SettingWrite(const QString& section, const QString& key, const QString& value);

// Where the settings file goes, given the executable's folder and base name, whether that folder is
// writable, and the user's configuration folder ($XDG_CONFIG_HOME).
QString ChooseIniPath(const QString& exeDir, const QString& exeBaseName, bool exeDirWritable,
                      const QString& configRoot);

// Points IniPath() at `path` (tests keep their files out of the executable's folder); an empty
// path makes the next IniPath() compute the real location again.
void SetIniPathForTesting(const QString& path);

}  // namespace settings
