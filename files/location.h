#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace files {

// Where the current document lives: its folder and its file name, kept exactly as given.
struct DocumentLocation {
    QString TgtPath;
    QString TgtFile;
};

// Drops one leading and one trailing double quote, then splits at the last '/'. Nothing else
// changes: no check that the file exists, no clean-up, no change of case. A file directly in the
// root keeps its folder: "/a.ico" gives TgtPath "/" (an empty TgtPath means no folder at all).
DocumentLocation SplitPath(const QString& path);

// The full path of a document: TgtPath + "/" + TgtFile, with one slash only after the root.
QString JoinPath(const QString& TgtPath, const QString& TgtFile);

// The command line as one path: the arguments after the program name joined with single
// spaces (a name with spaces may arrive unquoted in pieces). A relative path is made absolute
// against currentDir, since JoinPath would otherwise place it at the root. An absolute path
// is returned as it came, quotes included; no arguments give an empty text.
QString CommandLinePath(const QStringList& args, const QString& currentDir);

// File names on Linux are bytes, and not every name is UTF-8: a Shift_JIS name unpacked from a
// Windows archive, a Latin-1 "caf\xe9.jpg". A path is held as a QString all the same: the valid
// UTF-8 in it decoded, and every byte outside it as one lone surrogate, U+DC80 + the byte (as
// Python's "surrogateescape" does). Valid UTF-8 never decodes to such a surrogate, so the two
// functions give back exactly what they were given, and a UTF-8 name is held as Qt holds it.
//
// Every name that comes in as bytes (the command line, a file:// URL's percent-escapes, a folder
// listing) goes through PathFromNative, and every system call on a document's path goes through
// NativePath. Qt's own QFile::encodeName would turn each of those surrogates into '?'.
QByteArray NativePath(const QString& path);
QString PathFromNative(const QByteArray& bytes);

// The name as a person can read it: every byte that is not UTF-8 shown as U+FFFD, for messages.
QString DisplayName(const QString& name);

// The bytes of a file:// URL's path (its percent-escapes decoded as bytes, never as UTF-8) as a
// path; empty for a URL of anything but a local file.
QString PathFromFileUrl(const QByteArray& url);

}  // namespace files
