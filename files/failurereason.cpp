#include "files/failurereason.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstring>
#include <initializer_list>

namespace files {

namespace {

// The system texts behind the causes we name ourselves. Qt words some of them itself (in
// English, whatever the locale), the C library words the rest, and QSaveFile adds its own.
struct SystemText {
    const char* context;  // QSaveFile's texts may be translated; the others never are
    const char* text;     // "%1" stands for a file name
};

struct Cause {
    const char* japanese;
    std::initializer_list<int> codes;
    std::initializer_list<SystemText> texts;
};

const Cause kCauses[] = {
    {"アクセスが拒否されました。",
     {EACCES, EPERM},
     {{nullptr, "Permission denied"},
      {nullptr, "Operation not permitted"},
      {"QSaveFile", "Existing file %1 is not writable"}}},
    {"ディスクに十分な空き領域がありません。",
     {ENOSPC, EDQUOT},
     {{nullptr, "No space left on device"}, {nullptr, "Disk quota exceeded"}}},
    {"ディスクは読み取り専用です。", {EROFS}, {{nullptr, "Read-only file system"}}},
    // A file-size limit (ulimit -f) stops a save as a full disk does.
    {"ファイルのサイズの上限を超えています。", {EFBIG}, {{nullptr, "File too large"}}},
    {"指定されたパスが見つかりません。",
     {ENOENT, ENOTDIR},
     {{nullptr, "No such file or directory"}, {nullptr, "Not a directory"}}},
    {"同じ名前のフォルダーがあります。",
     {EISDIR},
     {{nullptr, "Is a directory"}, {"QSaveFile", "Filename refers to a directory"}}},
};

bool Matches(const QString& text, const QString& pattern) {
    const qsizetype hole = pattern.indexOf(QStringLiteral("%1"));
    if (hole < 0) return text == pattern;
    const QString before = pattern.left(hole);
    const QString after = pattern.mid(hole + 2);
    return text.size() > before.size() + after.size() && text.startsWith(before) &&
           text.endsWith(after);
}

bool IsCause(const Cause& cause, const QString& text) {
    for (const int code : cause.codes) {
        // The C library's text in the current locale, as Qt passes it on.
        if (text == QString::fromLocal8Bit(std::strerror(code)).trimmed()) return true;
    }
    for (const SystemText& t : cause.texts) {
        if (Matches(text, QString::fromLatin1(t.text))) return true;
        if (t.context && Matches(text, QCoreApplication::translate(t.context, t.text))) {
            return true;
        }
    }
    return false;
}

}  // namespace

QString JapaneseFailureReason(int code) {
    for (const Cause& cause : kCauses) {
        for (const int c : cause.codes) {
            if (c == code) return QString::fromUtf8(cause.japanese);
        }
    }
    return QString::fromLocal8Bit(std::strerror(code));
}

QString JapaneseFailureReason(const QString& systemText) {
    const QString text = systemText.trimmed();
    for (const Cause& cause : kCauses) {
        if (IsCause(cause, text)) return QString::fromUtf8(cause.japanese);
    }
    return systemText;
}

}  // namespace files
