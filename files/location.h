#pragma once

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

}  // namespace files
