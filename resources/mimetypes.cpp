// Run at build time: writes the desktop entry and the AppStream metadata from their templates
// with the MIME types of the kinds table (picture::PictureKinds), so that the types a file
// manager offers the editor for are written in one place, the table's rows.
//
// usage: mimetypes TEMPLATE OUTPUT
//   "@MIME_TYPES@" becomes every type, each followed by ";" (a desktop entry's MimeType list);
//   a line holding "@MIME_TYPE@" is written once for each type, the type in its place.
// usage: mimetypes --list OUTPUT
//   every type, one a line (what the install test checks the installed files against).
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <cstdio>

#include "picture/kinds.h"

namespace {

QStringList TableTypes() {
    QStringList types;
    for (const picture::PictureKind& kind : picture::PictureKinds()) types += kind.MimeTypes();
    return types;
}

QByteArray Filled(const QByteArray& text, const QStringList& types) {
    QByteArray out;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (line.contains("@MIME_TYPE@")) {
            for (const QString& type : types)
                out += QByteArray(line).replace("@MIME_TYPE@", type.toUtf8()) + '\n';
            continue;
        }
        out += QByteArray(line).replace("@MIME_TYPES@", (types.join(u';') + u';').toUtf8());
        if (i + 1 < lines.size()) out += '\n';
    }
    return out;
}

bool Write(const char* path, const QByteArray& bytes) {
    QSaveFile file(QFile::decodeName(path));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s TEMPLATE OUTPUT | --list OUTPUT\n", argv[0]);
        return 2;
    }
    const QStringList types = TableTypes();
    QByteArray out;
    if (QByteArray(argv[1]) == "--list") {
        out = (types.join(u'\n') + u'\n').toUtf8();
    } else {
        QFile in(QFile::decodeName(argv[1]));
        if (!in.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
            return 1;
        }
        out = Filled(in.readAll(), types);
    }
    if (!Write(argv[2], out)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
