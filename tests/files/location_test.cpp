/*
 * Checks how a document path is split into folder and file and joined back, how command-line
 * arguments become one path, and how file-system names that are not valid UTF-8 are held, shown
 * and turned back into bytes. SplitPath fills a DocumentLocation's TgtPath and TgtFile, and
 * JoinPath combines them again. CommandLinePath is judged through SplitPath. PathFromNative,
 * NativePath and DisplayName are checked as a round trip over a table of raw names, and
 * PathFromFileUrl is checked through NativePath.
 */
#include "files/location.h"

#include <gtest/gtest.h>

namespace files {
namespace {

// One input path, with the folder and the file that SplitPath must give for it.
struct SplitCase {
    const char* path;
    const char* tgtPath;
    const char* tgtFile;
};

TEST(SplitPath, SplitsAtTheLastSlashAfterDroppingOneQuoteEachSide) {
    // Quotes are dropped before the split, so a lone quote gives two empty pieces, and an
    // unmatched opening or closing quote is dropped as well.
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
        // Quotes, "." and ".." stay as given, and the split falls at the last slash of the
        // unquoted text.
        const DocumentLocation got = SplitPath(QString::fromUtf8(c.path));
        EXPECT_EQ(got.TgtPath, QString::fromUtf8(c.tgtPath));
        EXPECT_EQ(got.TgtFile, QString::fromUtf8(c.tgtFile));
    }
}

TEST(SplitPath, JoiningGivesTheUnquotedPathBack) {
    for (const char* path : {"/icons/a b.ico", "/a.ico", "/x/y/z.bmp", "/アイコン/猫.ico"}) {
        SCOPED_TRACE(path);
        const QString text = QString::fromUtf8(path);
        // The path is quoted before splitting, so this also shows that no quote reaches either
        // piece.
        const DocumentLocation quoted = SplitPath(u'"' + text + u'"');
        EXPECT_EQ(JoinPath(quoted.TgtPath, quoted.TgtFile), text);
    }
}

TEST(JoinPath, AlwaysPutsOneSlashBetween) {
    EXPECT_EQ(JoinPath("/icons", "a.ico"), "/icons/a.ico");
    // An empty folder still yields a leading slash, so a join always starts at the root.
    EXPECT_EQ(JoinPath("", "a.ico"), "/a.ico");
    EXPECT_EQ(JoinPath("/", "a.ico"), "/a.ico");  // the root's slash is not doubled
    // An empty file keeps the trailing slash, which reverses SplitPath on "/icons/".
    EXPECT_EQ(JoinPath("/icons", ""), "/icons/");
}

struct CommandLineCase {
    QStringList args;
    // Cases that leave it out are anchored on /home/u.
    const char* currentDir = "/home/u";
    const char* tgtPath;
    const char* tgtFile;
};

TEST(CommandLinePath, JoinsTheArgumentsAndAnchorsRelativePaths) {
    // Arguments are joined with single spaces before quotes and the current folder apply:
    // "/icons/my" and "cat.ico" give "my cat.ico", and a relative result is anchored on currentDir
    // without a doubled slash.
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
        // The line is checked through SplitPath, so these cases fix the pieces rather than the
        // exact text.
        const QString line = CommandLinePath(c.args, QString::fromUtf8(c.currentDir));
        const DocumentLocation got = SplitPath(line);
        EXPECT_EQ(got.TgtPath, QString::fromUtf8(c.tgtPath)) << line.toStdString();
        EXPECT_EQ(got.TgtFile, QString::fromUtf8(c.tgtFile)) << line.toStdString();
    }
}

TEST(CommandLinePath, KeepsAnAbsolutePathAsGiven) {
    // An absolute argument comes back unchanged, quotes and ".." included; only relative paths
    // gain the current folder.
    EXPECT_EQ(CommandLinePath({"\"/a b/c.ico\""}, "/home"), "\"/a b/c.ico\"");
    EXPECT_EQ(CommandLinePath({"/a/../c.ico"}, "/home"), "/a/../c.ico");
}

// Names as the file system holds them, and how they are held and shown here.
struct ByteNameCase {
    const char* name;
    // Raw bytes as the file system hands them over.
    QByteArray bytes;
    const char16_t* shown;  // DisplayName of the held name
};

// Each row pairs raw bytes with the text DisplayName must show; the held text itself is checked
// only by the round trip.
const ByteNameCase kByteNames[] = {
    {"UTF-8", "/\xe7\x8c\xab/\xe3\x81\x84\xe3\x81\xac.ico", u"/猫/いぬ.ico"},
    {"UTF-8 beyond the BMP", "/a\xf0\x9f\x90\x88.jpg", u"/a🐈.jpg"},
    {"Shift_JIS", "/tmp/\x83\x65\x83\x58\x83\x67.jpg", u"/tmp/\ufffde\ufffdX\ufffdg.jpg"},
    {"Latin-1", "/tmp/caf\xe9.jpg", u"/tmp/caf\ufffd.jpg"},
    {"bytes no UTF-8 starts with", "/tmp/\xff\xfe\x80.bmp", u"/tmp/\ufffd\ufffd\ufffd.bmp"},
    {"a cut-off sequence", "/tmp/\xe3\x81.gif", u"/tmp/\ufffd\ufffd.gif"},
    {"an overlong slash", "/tmp/\xc0\xaf.ico", u"/tmp/\ufffd\ufffd.ico"},
    {"a surrogate in UTF-8", "/tmp/\xed\xa0\x80.ico", u"/tmp/\ufffd\ufffd\ufffd.ico"},
    {"past U+10FFFF", "/tmp/\xf4\x90\x80\x80", u"/tmp/\ufffd\ufffd\ufffd\ufffd"},
    {"UTF-8 then a stray byte", "/\xe3\x81\x82\xe3.ico", u"/あ\ufffd.ico"},
};

TEST(NativePath, EveryNameComesBackAsTheSameBytes) {
    for (const ByteNameCase& c : kByteNames) {
        SCOPED_TRACE(c.name);
        // The held text must keep every byte recoverable, so NativePath gives back the exact input
        // even where DisplayName shows a replacement character.
        const QString held = PathFromNative(c.bytes);
        EXPECT_EQ(NativePath(held), c.bytes);
        EXPECT_EQ(DisplayName(held), QString::fromUtf16(c.shown));
        // Where Qt reads the bytes the same, the name is held as Qt holds it.
        const bool utf8 = QString::fromUtf8(c.bytes).toUtf8() == c.bytes;
        EXPECT_EQ(held == QString::fromUtf8(c.bytes), utf8);
        // Splitting and joining never touch the escaped bytes.
        const DocumentLocation where = SplitPath(held);
        EXPECT_EQ(NativePath(JoinPath(where.TgtPath, where.TgtFile)), c.bytes);
    }
}

TEST(PathFromFileUrl, DecodesPercentEscapesAsBytes) {
    struct UrlCase {
        QByteArray url;
        QByteArray bytes;  // empty: not a local file
    };
    // A host other than localhost, a scheme other than file, or an escaped NUL all give an empty
    // path; a trailing carriage return and a fragment are dropped, while an escaped '#' stays in
    // the name.
    const UrlCase cases[] = {
        {"file:///tmp/caf%E9.jpg", "/tmp/caf\xe9.jpg"},
        {"file:///tmp/%83e%83X%83g.jpg", "/tmp/\x83\x65\x83\x58\x83\x67.jpg"},
        {"file:///tmp/%E7%8C%AB%20a.ico", "/tmp/\xe7\x8c\xab a.ico"},
        {"FILE://localhost/tmp/a.bmp\r", "/tmp/a.bmp"},
        {"file:///tmp/a%23b.gif#part", "/tmp/a#b.gif"},
        {"file://otherhost/tmp/a.bmp", ""},
        {"https://example.org/a.bmp", ""},
        {"file:///tmp/a%00.bmp", ""},
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        EXPECT_EQ(NativePath(PathFromFileUrl(c.url)), c.bytes);
    }
}

}  // namespace
}  // namespace files
