/*
 * Checks that files::JapaneseFailureReason turns a system failure message, given either as text or
 * as an errno code, into one of six fixed Japanese sentences, and hands back any other message as
 * it came. The text cases pin down which causes are recognised. The code cases check that a number
 * and that number's strerror text give the same result.
 */
#include "files/failurereason.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

TEST(JapaneseFailureReason, NamesTheCommonCausesAndKeepsAnyOther) {
    const QString denied = QStringLiteral("アクセスが拒否されました。");
    const QString noSpace = QStringLiteral("ディスクに十分な空き領域がありません。");
    const QString notFound = QStringLiteral("指定されたパスが見つかりません。");
    const QString folder = QStringLiteral("同じ名前のフォルダーがあります。");
    const QString tooLarge = QStringLiteral("ファイルのサイズの上限を超えています。");
    const QString readOnly = QStringLiteral("ディスクは読み取り専用です。");
    struct Case {
        QString system;
        QString expected;
    };
    // Matching is on the whole message after trimming surrounding whitespace, so "  Is a
    // directory\n" is recognised. Extra words ("by policy") or an empty path between "file" and
    // "is" leave the text untranslated. Empty text stays empty.
    const Case cases[] = {
        {"Permission denied", denied},
        {"Operation not permitted", denied},
        {"Existing file /home/u/a.ico is not writable", denied},
        {"No space left on device", noSpace},
        {"Disk quota exceeded", noSpace},
        {"No such file or directory", notFound},
        {"Not a directory", notFound},
        {"Is a directory", folder},
        {"Filename refers to a directory", folder},
        {"  Is a directory\n", folder},
        {"File too large", tooLarge},
        {"Read-only file system", readOnly},
        {"Permission denied by policy", "Permission denied by policy"},
        {"Existing file  is not writable", "Existing file  is not writable"},
        {"Unknown error", "Unknown error"},
        {"", ""},
    };
    for (const Case& c : cases) {
        // The system text is streamed so that a failing row names itself.
        EXPECT_EQ(files::JapaneseFailureReason(c.system), c.expected) << c.system.toStdString();
    }
}

TEST(JapaneseFailureReason, NamesTheSameCausesByTheirNumbers) {
    struct Case {
        int code;
        const char16_t* expected;  // nullptr: the system's own text
    };
    const Case cases[] = {
        {EACCES, u"アクセスが拒否されました。"},
        {ENOSPC, u"ディスクに十分な空き領域がありません。"},
        {EDQUOT, u"ディスクに十分な空き領域がありません。"},
        {EROFS, u"ディスクは読み取り専用です。"},
        {EFBIG, u"ファイルのサイズの上限を超えています。"},
        {ENOENT, u"指定されたパスが見つかりません。"},
        {EISDIR, u"同じ名前のフォルダーがあります。"},
        {EIO, nullptr},
    };
    for (const Case& c : cases) {
        // The EXPECT_EQ lines stream nothing, so the trace is what tells which code failed.
        SCOPED_TRACE(c.code);
        // A code with no Japanese sentence, such as EIO, expects strerror's own text decoded as
        // local 8-bit.
        const QString expected = c.expected ? QString::fromUtf16(c.expected)
                                            : QString::fromLocal8Bit(std::strerror(c.code));
        EXPECT_EQ(files::JapaneseFailureReason(c.code), expected);
        // The system's text for it is read the same way.
        EXPECT_EQ(files::JapaneseFailureReason(QString::fromLocal8Bit(std::strerror(c.code))),
                  expected);
    }
}

}  // namespace
