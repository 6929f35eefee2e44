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

// The program's own settings file: beside the executable, named after it with ".ini", as long as
// it does not run from where it was installed and its folder can be written; otherwise
// <config folder>/<name>/<name>.ini. An installed program never writes into its own folder (/usr
// belongs to the package manager, even when root may write there). Computed once, then kept.
QString IniPath();

// IniRead and IniWrite on IniPath(); the write creates the folder of the file when missing.
QString SettingRead(const QString& section, const QString& key);
bool SettingWrite(const QString& section, const QString& key, const QString& value);

// Where an install puts the program: how a program knows that it runs from there.
struct InstallPlace {
    QString binDir;  // the program folder of the prefix it was configured with ("/usr/bin")
    // The desktop entry the install puts beside it, relative to the program folder
    // ("../share/applications/<id>.desktop"), which finds an installed tree under any prefix.
    QString entryFromBinDir;
};

// The place this build installs into (CMake's install folders, given at compile time); empty when
// the build names none, and then no folder counts as installed.
InstallPlace BuiltInstallPlace();

// Whether a program in exeDir runs from where it was installed: exeDir is place.binDir, or the
// installed desktop entry lies at exeDir/place.entryFromBinDir (installed with another prefix, or
// a package unpacked elsewhere). A build tree or a folder the program was copied into has
// neither.
bool RunsInstalled(const QString& exeDir, const InstallPlace& place);

// Where the settings file goes, given the executable's folder and base name, whether it runs
// installed, whether its folder is writable, and the user's configuration folder
// ($XDG_CONFIG_HOME).
QString ChooseIniPath(const QString& exeDir, const QString& exeBaseName, bool installed,
                      bool exeDirWritable, const QString& configRoot);

// Points IniPath() at `path` (tests keep their files out of the executable's folder); an empty
// path makes the next IniPath() compute the real location again.
void SetIniPathForTesting(const QString& path);

}  // namespace settings
