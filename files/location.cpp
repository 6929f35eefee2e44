#include "files/location.h"

namespace files {

namespace {

QString DropQuotes(QString text) {
    if (text.startsWith(u'"')) text.remove(0, 1);
    if (text.endsWith(u'"')) text.chop(1);
    return text;
}

}  // namespace

DocumentLocation SplitPath(const QString& path) {
    const QString text = DropQuotes(path);
    const qsizetype slash = text.lastIndexOf(u'/');
    if (slash < 0) return {QString(), text};
    // The root's own slash is its name; without it the folder would read as none.
    if (slash == 0) return {QStringLiteral("/"), text.mid(1)};
    return {text.left(slash), text.mid(slash + 1)};
}

QString JoinPath(const QString& TgtPath, const QString& TgtFile) {
    if (TgtPath == u"/") return TgtPath + TgtFile;
    return TgtPath + u'/' + TgtFile;
}

QString CommandLinePath(const QStringList& args, const QString& currentDir) {
    const QString text = args.join(u' ');
    const QString path = DropQuotes(text);
    if (path.isEmpty()) return QString();
    if (path.startsWith(u'/')) return text;
    if (currentDir.endsWith(u'/')) return currentDir + path;
    return currentDir + u'/' + path;
}

}  // namespace files
