#include "files/failurereason.h"

#include <gtest/gtest.h>

namespace {

TEST(JapaneseFailureReason, NamesTheCommonCausesAndKeepsAnyOther) {
    const QString denied = QStringLiteral("アクセスが拒否されました。");
    const QString noSpace = QStringLiteral("ディスクに十分な空き領域がありません。");
    const QString notFound = QStringLiteral("指定されたパスが見つかりません。");
    const QString folder = QStringLiteral("同じ名前のフォルダーがあります。");
    const QString tooLarge = QStringLiteral("ファイルのサイズの上限を超えています。");
    struct Case {
        QString system;
        QString expected;
    };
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
        {"Read-only file system", "Read-only file system"},
        {"Permission denied by policy", "Permission denied by policy"},
        {"Existing file  is not writable", "Existing file  is not writable"},
        {"Unknown error", "Unknown error"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(files::JapaneseFailureReason(c.system), c.expected) << c.system.toStdString();
    }
}

}  // namespace
