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

namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // a byte b that is not UTF-8 is held as U+DC00 + b

bool IsEscapedByte(char16_t c) {
    return c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF;
}

// The length of the well-formed UTF-8 sequence at bytes[i] (RFC 3629: no overlong forms, no
// surrogates, nothing past U+10FFFF), or 0 when the byte there starts none.
qsizetype Utf8Sequence(const QByteArray& bytes, qsizetype i) {
    const auto at = [&](qsizetype k) { return k < bytes.size() ? uchar(bytes[k]) : 0u; };
    const auto tail = [&](qsizetype k, uint lo = 0x80, uint hi = 0xBF) {
        return at(k) >= lo && at(k) <= hi;
    };
    const uint b = at(i);
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) return tail(i + 1) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        const uint lo = b == 0xE0 ? 0xA0 : 0x80, hi = b == 0xED ? 0x9F : 0xBF;
        return tail(i + 1, lo, hi) && tail(i + 2) ? 3 : 0;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        const uint lo = b == 0xF0 ? 0x90 : 0x80, hi = b == 0xF4 ? 0x8F : 0xBF;
        return tail(i + 1, lo, hi) && tail(i + 2) && tail(i + 3) ? 4 : 0;
    }
    return 0;
}

}  // namespace

QString PathFromNative(const QByteArray& bytes) {
    QString path;
    path.reserve(bytes.size());
    qsizetype i = 0;
    while (i < bytes.size()) {
        // The longest run of valid UTF-8 is decoded at once, then the byte that ends it escaped.
        qsizetype end = i;
        for (qsizetype n; end < bytes.size() && (n = Utf8Sequence(bytes, end)) > 0;) end += n;
        path += QString::fromUtf8(bytes.constData() + i, end - i);
        if (end < bytes.size()) path += QChar(char16_t(kEscapeBase + uchar(bytes[end++])));
        i = end;
    }
    return path;
}

QByteArray NativePath(const QString& path) {
    QByteArray bytes;
    bytes.reserve(path.size());
    qsizetype i = 0;
    while (i < path.size()) {
        qsizetype end = i;
        while (end < path.size() && !IsEscapedByte(path[end].unicode())) ++end;
        // Qt writes a surrogate without its partner (never one of ours here) as '?'.
        bytes += QStringView(path).sliced(i, end - i).toUtf8();
        if (end < path.size()) bytes += char(path[end++].unicode() - kEscapeBase);
        i = end;
    }
    return bytes;
}

QString DisplayName(const QString& name) {
    QString shown = name;
    for (QChar& c : shown) {
        if (IsEscapedByte(c.unicode())) c = QChar::ReplacementCharacter;
    }
    return shown;
}

QString PathFromFileUrl(const QByteArray& url) {
    QByteArray rest = url.trimmed();
    constexpr QByteArrayView kScheme = "file://";
    if (!rest.left(kScheme.size()).toLower().startsWith(kScheme)) return {};
    rest = rest.mid(kScheme.size());
    // The host: none, or this machine by the name every system gives it.
    if (rest.left(9).toLower() == "localhost") rest = rest.mid(9);
    if (!rest.startsWith('/')) return {};
    const qsizetype end = rest.indexOf('#');
    if (end >= 0) rest.truncate(end);
    const QByteArray bytes = QByteArray::fromPercentEncoding(rest);
    if (bytes.contains('\0')) return {};
    return PathFromNative(bytes);
}

}  // namespace files
