#include "files/location.h"

#include <gtest/gtest.h>

namespace files {
namespace {

struct SplitCase {
    const char* path;
    const char* tgtPath;
    const char* tgtFile;
};

TEST(SplitPath, SplitsAtTheLastSlashAfterDroppingOneQuoteEachSide) {
    const SplitCase cases[] = {
        {"\"/icons/a b.ico\"", "/icons", "a b.ico"},
        {"/icons/a b.ico", "/icons", "a b.ico"},
        {"/a.ico", "/", "a.ico"},  // the root is a folder too
        {"\"/a.ico\"", "/", "a.ico"},
        {"/", "/", ""},
        {"a.ico", "", "a.ico"},
        {"/icons/", "/icons", ""},
        {"/home/u/deep/dir/Icon.ICO", "/home/u/deep/dir", "Icon.ICO"},  // case kept
        {"\"\"/x/a.ico\"\"", "\"/x", "a.ico\""},                        // only one quote each side
        {"/x/say \"hi\".ico", "/x", "say \"hi\".ico"},                  // inner quotes stay
        {"\"/x/a.ico", "/x", "a.ico"},  // an unmatched opening quote
        {"/x/a.ico\"", "/x", "a.ico"},
        {"/x/../y/./a.ico", "/x/../y/.", "a.ico"},  // no normalisation
        {"\"", "", ""},
        {"", "", ""},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.path);
        const DocumentLocation got = SplitPath(QString::fromUtf8(c.path));
        EXPECT_EQ(got.TgtPath, QString::fromUtf8(c.tgtPath));
        EXPECT_EQ(got.TgtFile, QString::fromUtf8(c.tgtFile));
    }
}

TEST(SplitPath, JoiningGivesTheUnquotedPathBack) {
    for (const char* path : {"/icons/a b.ico", "/a.ico", "/x/y/z.bmp", "/アイコン/猫.ico"}) {
        SCOPED_TRACE(path);
        const QString text = QString::fromUtf8(path);
        const DocumentLocation quoted = SplitPath(u'"' + text + u'"');
        EXPECT_EQ(JoinPath(quoted.TgtPath, quoted.TgtFile), text);
    }
}

TEST(JoinPath, AlwaysPutsOneSlashBetween) {
    EXPECT_EQ(JoinPath("/icons", "a.ico"), "/icons/a.ico");
    EXPECT_EQ(JoinPath("", "a.ico"), "/a.ico");
    EXPECT_EQ(JoinPath("/", "a.ico"), "/a.ico");  // the root's slash is not doubled
    EXPECT_EQ(JoinPath("/icons", ""), "/icons/");
}

struct CommandLineCase {
    QStringList args;
    const char* currentDir = "/home/u";
    const char* tgtPath;
    const char* tgtFile;
};

TEST(CommandLinePath, JoinsTheArgumentsAndAnchorsRelativePaths) {
    const CommandLineCase cases[] = {
        {.args = {}, .tgtPath = "", .tgtFile = ""},
        {.args = {""}, .tgtPath = "", .tgtFile = ""},
        {.args = {"\"\""}, .tgtPath = "", .tgtFile = ""},
        {.args = {"/icons/a.ico"}, .tgtPath = "/icons", .tgtFile = "a.ico"},
        {.args = {"a.ico"}, .tgtPath = "/home/u", .tgtFile = "a.ico"},
        {.args = {"sub/a.ico"}, .tgtPath = "/home/u/sub", .tgtFile = "a.ico"},
        // No double slash at the root.
        {.args = {"a.ico"}, .currentDir = "/", .tgtPath = "/", .tgtFile = "a.ico"},
        {.args = {"a.ico"}, .currentDir = "/home/u/", .tgtPath = "/home/u", .tgtFile = "a.ico"},
        // A name with spaces given without quotes arrives in pieces.
        {.args = {"/icons/my", "cat.ico"}, .tgtPath = "/icons", .tgtFile = "my cat.ico"},
        {.args = {"my", "cat.ico"}, .tgtPath = "/home/u", .tgtFile = "my cat.ico"},
        {.args = {"\"/icons/my cat.ico\""}, .tgtPath = "/icons", .tgtFile = "my cat.ico"},
        {.args = {"\"my cat.ico\""}, .tgtPath = "/home/u", .tgtFile = "my cat.ico"},
        {.args = {"\"my", "cat.ico\""}, .tgtPath = "/home/u", .tgtFile = "my cat.ico"},
    };
    for (const CommandLineCase& c : cases) {
        SCOPED_TRACE(c.args.join(u'|').toStdString());
        const QString line = CommandLinePath(c.args, QString::fromUtf8(c.currentDir));
        const DocumentLocation got = SplitPath(line);
        EXPECT_EQ(got.TgtPath, QString::fromUtf8(c.tgtPath)) << line.toStdString();
        EXPECT_EQ(got.TgtFile, QString::fromUtf8(c.tgtFile)) << line.toStdString();
    }
}

TEST(CommandLinePath, KeepsAnAbsolutePathAsGiven) {
    EXPECT_EQ(CommandLinePath({"\"/a b/c.ico\""}, "/home"), "\"/a b/c.ico\"");
    EXPECT_EQ(CommandLinePath({"/a/../c.ico"}, "/home"), "/a/../c.ico");
}

}  // namespace
}  // namespace files
