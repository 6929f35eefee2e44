/*
 * Tests the INI settings reader and writer. IniWrite edits a file in place and keeps every byte it
 * does not change. IniRead looks names up case-insensitively after trimming blanks. Both turn away
 * files over kIniMaxBytes, FIFOs, devices and folders. The IniFileTest fixture gives each test a
 * fresh temporary folder and raw byte helpers, so expectations compare exact file contents.
 * Further tests check that failed writes under a size limit or on a full tmpfs keep the old file
 * and leave nothing behind, and check where the settings file lives through ChooseIniPath,
 * RunsInstalled, BuiltInstallPlace and the SettingRead/SettingWrite pair that follow
 * SetIniPathForTesting.
 */
#include "settings/ini.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <functional>
#include <future>

#include "support/filebytes.h"
#include "support/writefaults.h"

namespace settings {
namespace {

// Each test gets its own QTemporaryDir, deleted with the fixture, so no file carries over between
// tests; Path() defaults to tsubu.ini inside it.
class IniFileTest : public ::testing::Test {
  protected:
    // An invalid temporary folder would leave every path pointing nowhere, so the test stops here
    // rather than report misleading failures.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString Path(const QString& name = QStringLiteral("tsubu.ini")) const {
        return dir_.filePath(name);
    }

    // Writes the bytes unchanged over any earlier content, so tests can start from byte order
    // marks, CRLF or invalid UTF-8 that IniWrite itself would not produce; the ASSERT only returns
    // from this helper.
    void WriteRaw(const QByteArray& content) const {
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // A file that cannot be opened reads as an empty array, so a missing file equals an empty
    // expectation.
    QByteArray ReadRaw() const {
        QFile file(Path());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return file.readAll();
    }

    QTemporaryDir dir_;
};

// Sections, comments, blank lines, odd spacing and a line that is not even UTF-8.
const QByteArray kMixed =
    "; tsubu settings\n"
    "stray=before any section\n"
    "[Colors]\n"
    "Left=0\n"
    "; the right button\n"
    "Right=16777215\n"
    "\n"
    "[Windows]\n"
    "Main=1,2,3,4\n"
    "  Other  =  keep me  \n"
    "\xff\xfe not text\n"
    "\n"
    "[Empty]\n";

// Only the value changes; the comments, the stray line before any section, the padded Other line
// and the non-UTF-8 bytes must come back byte for byte.
TEST_F(IniFileTest, ReplacingAValueKeepsEveryOtherLine) {
    WriteRaw(kMixed);
    ASSERT_TRUE(IniWrite("Windows", "Main", "5,6,7,8", Path()));
    QByteArray expected = kMixed;
    expected.replace("Main=1,2,3,4", "Main=5,6,7,8");
    EXPECT_EQ(ReadRaw(), expected);
}

// Tool lands right after the padded Other line, before the 0xff 0xfe line and the blank line, so
// those lines do not count as keys of the section.
TEST_F(IniFileTest, NewKeyGoesAfterTheLastKeyOfItsSection) {
    WriteRaw(kMixed);
    ASSERT_TRUE(IniWrite("Windows", "Tool", "3", Path()));
    QByteArray expected = kMixed;
    expected.replace("  Other  =  keep me  \n", "  Other  =  keep me  \nTool=3\n");
    EXPECT_EQ(ReadRaw(), expected);
}

// [Empty] is the file's last line, so its first key goes straight after the header at the very
// end.
TEST_F(IniFileTest, NewKeyInASectionWithoutKeysFollowsItsHeader) {
    WriteRaw(kMixed);
    ASSERT_TRUE(IniWrite("Empty", "First", "1", Path()));
    EXPECT_EQ(ReadRaw(), kMixed + "First=1\n");
}

// The new section goes at the end after one blank line, and [Empty] stays as it was.
TEST_F(IniFileTest, NewSectionIsAppendedAfterABlankLine) {
    WriteRaw(kMixed);
    ASSERT_TRUE(IniWrite("Fonts", "Face", "IPAexGothic", Path()));
    EXPECT_EQ(ReadRaw(), kMixed + "\n[Fonts]\nFace=IPAexGothic\n");
}

// A file that did not exist gets no leading blank line, unlike the append case.
TEST_F(IniFileTest, WriteCreatesAMissingFileWithOneSectionAndKey) {
    ASSERT_TRUE(IniWrite("Windows", "Main", "3000,2250,6000,4500", Path()));
    EXPECT_EQ(ReadRaw(), QByteArray("[Windows]\nMain=3000,2250,6000,4500\n"));
}

// The added line takes the file's CRLF line break rather than a bare newline.
TEST_F(IniFileTest, WindowsLineBreaksStayWindowsLineBreaks) {
    WriteRaw("[Windows]\r\nMain=1\r\n");
    ASSERT_TRUE(IniWrite("Windows", "Other", "2", Path()));
    EXPECT_EQ(ReadRaw(), QByteArray("[Windows]\r\nMain=1\r\nOther=2\r\n"));
}

// Names match after trimming spaces and tabs, whatever their case, and values lose their outer
// blanks ("  keep me  " reads "keep me"); a missing key reads the same as an empty value.
TEST_F(IniFileTest, ReadFindsKeysWhateverTheCaseAndBlanks) {
    WriteRaw(kMixed);
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"Windows", "Main", "1,2,3,4"},
        {"WINDOWS", "main", "1,2,3,4"},
        {" windows\t", "  mAIN ", "1,2,3,4"},
        {"Windows", "Other", "keep me"},
        {"colors", "RIGHT", "16777215"},
        {"Colors", "Main", ""},               // a key of another section
        {"Windows", "the right button", ""},  // comments are not keys
        {"", "stray", ""},                    // nor are lines before the first section
        {"Missing", "Main", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("[%1] %2").arg(c.section, c.key).toStdString());
        EXPECT_EQ(IniRead(c.section, c.key, Path()), QString(c.value));
    }
}

// The header and key keep their spelling from the file; only the text after '=' is replaced.
TEST_F(IniFileTest, WriteWithOtherCaseReplacesTheKeyAsSpelledInTheFile) {
    WriteRaw("[Windows]\nMain=1\n");
    ASSERT_TRUE(IniWrite("WINDOWS", "main", "2", Path()));
    EXPECT_EQ(ReadRaw(), QByteArray("[Windows]\nMain=2\n"));
}

// The later [windows] is ignored for reading and writing alike: Late reads as missing and is added
// to the first [Windows], while Late=3 further down stays untouched.
TEST_F(IniFileTest, OnlyTheFirstOfTwoSameNamedSectionsCounts) {
    WriteRaw("[Windows]\nMain=1\n[Other]\n[windows]\nMain=2\nLate=3\n");
    EXPECT_EQ(IniRead("Windows", "Main", Path()), "1");
    EXPECT_EQ(IniRead("Windows", "Late", Path()), "");
    ASSERT_TRUE(IniWrite("Windows", "Late", "4", Path()));
    EXPECT_EQ(ReadRaw(),
              QByteArray("[Windows]\nMain=1\nLate=4\n[Other]\n[windows]\nMain=2\nLate=3\n"));
}

// Trimming applies on write too, so the blanks never reach the file.
TEST_F(IniFileTest, WrittenValuesAndNamesLoseTheirOuterBlanks) {
    ASSERT_TRUE(IniWrite("  Windows ", " Main\t", "  1,2  ", Path()));
    EXPECT_EQ(ReadRaw(), QByteArray("[Windows]\nMain=1,2\n"));
}

// The cap counts code points: 300 emoji take 600 UTF-16 units, yet toUcs4 must count exactly 255
// after reading, and the result must be a prefix of what was written.
TEST_F(IniFileTest, ReadGivesAtMost255CharactersButTheFileKeepsAll) {
    const QString ascii(300, u'x');
    const QString japanese = QString(300, QChar(0x3042));  // あ
    QString emoji;
    for (int i = 0; i < 300; ++i) emoji += QString::fromUtf8("\xF0\x9F\x8E\xA8");  // 🎨
    const QString values[] = {ascii, japanese, emoji};
    for (const QString& value : values) {
        ASSERT_TRUE(IniWrite("Long", "Value", value, Path()));
        EXPECT_TRUE(ReadRaw().contains(value.toUtf8()));
        const QString read = IniRead("Long", "Value", Path());
        EXPECT_EQ(read.toUcs4().size(), 255);
        EXPECT_TRUE(value.startsWith(read));
    }
    // Exactly 255 characters is the boundary, so nothing is cut.
    ASSERT_TRUE(IniWrite("Long", "Value", QString(255, u'y'), Path()));
    EXPECT_EQ(IniRead("Long", "Value", Path()), QString(255, u'y'));
}

// Names are cut by characters, not bytes: 128 's' plus "SECTION" is stored as 128 's', and 128 鍵
// of three UTF-8 bytes each are all kept.
TEST_F(IniFileTest, WrittenNamesAreCutTo128Characters) {
    const QString section = QString(128, u's') + "SECTION";
    const QString key = QString(128, QChar(0x9375)) + "KEY";  // 鍵
    ASSERT_TRUE(IniWrite(section, key, "v", Path()));
    const QString expected = "[" + section.left(128) + "]\n" + key.left(128) + "=v\n";
    EXPECT_EQ(ReadRaw(), expected.toUtf8());
    EXPECT_EQ(IniRead(section.left(128), key.left(128), Path()), "v");
    // Reading takes the names as given, so the full names no longer match what was stored.
    EXPECT_EQ(IniRead(section, key, Path()), "");
}

// Only ASCII blanks are trimmed, so the trailing U+3000 survives both in the file and when read
// back.
TEST_F(IniFileTest, JapaneseTextIsStoredAsUtf8) {
    const QString section = QStringLiteral("ウィンドウ");
    const QString key = QStringLiteral("位置");
    const QString value = QStringLiteral("東京　都");  // the ideographic space is not a blank
    ASSERT_TRUE(IniWrite(section, key, value + QStringLiteral("　"), Path()));
    EXPECT_EQ(QString::fromUtf8(ReadRaw()), "[" + section + "]\n" + key + "=" + value + "　\n");
    EXPECT_EQ(IniRead(section, key, Path()), value + QStringLiteral("　"));
}

// A UTF-8 byte order mark before the first header neither hides [Windows] from reading nor is
// dropped when the file is rewritten.
TEST_F(IniFileTest, FileStartingWithAByteOrderMarkIsReadAndKeepsIt) {
    WriteRaw("\xEF\xBB\xBF[Windows]\nMain=1\n");
    EXPECT_EQ(IniRead("Windows", "Main", Path()), "1");
    ASSERT_TRUE(IniWrite("Windows", "Main", "2", Path()));
    EXPECT_EQ(ReadRaw(), QByteArray("\xEF\xBB\xBF[Windows]\nMain=2\n"));
}

// A missing file, a folder and an empty path all read empty, and reading does not create the file.
TEST_F(IniFileTest, MissingOrUnreadableFilesReadEmpty) {
    EXPECT_EQ(IniRead("Windows", "Main", Path("none.ini")), "");
    EXPECT_EQ(IniRead("Windows", "Main", dir_.path()), "");
    EXPECT_EQ(IniRead("Windows", "Main", QString()), "");
    EXPECT_FALSE(QFile::exists(Path("none.ini")));
}

// Each case either could not be found again or would change the file's structure when read back:
// an empty or all-blank name, ']' in a section, '=' in a key, a key starting with ';' or '[', or a
// line break anywhere. All are refused and kMixed stays byte-identical.
TEST_F(IniFileTest, WriteRefusesWhatCannotBeReadBackAndLeavesTheFile) {
    WriteRaw(kMixed);
    struct Case {
        QString section;
        QString key;
        QString value;
    };
    const Case cases[] = {
        {"", "Main", "1"},           {"Windows", "", "1"},       {"  ", "Main", "1"},
        {"Win]dows", "Main", "1"},   {"Windows", "Ma=in", "1"},  {"Windows", ";Main", "1"},
        {"Windows", "[Main", "1"},   {"Win\ndows", "Main", "1"}, {"Windows", "Main", "1\n[X]"},
        {"Windows", "Main", "1\r2"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(IniWrite(c.section, c.key, c.value, Path()))
            << c.section.toStdString() << " / " << c.key.toStdString();
    }
    EXPECT_EQ(ReadRaw(), kMixed);
}

// IniWrite creates no parent folder, unlike SettingWrite below, and a folder given as the path
// survives the failed write.
TEST_F(IniFileTest, WriteFailsWhenThePathIsAFolderOrItsFolderIsMissing) {
    EXPECT_FALSE(IniWrite("Windows", "Main", "1", dir_.path()));
    EXPECT_FALSE(IniWrite("Windows", "Main", "1", Path("missing/tsubu.ini")));
    EXPECT_TRUE(QDir(dir_.path()).exists());
}

// A settings file of exactly `size` bytes: the window's key first, then comment lines.
QByteArray IniOfSize(qint64 size) {
    // Starts from the 23-byte header and key, then adds lines of at most 80 bytes: ';' plus n-2
    // 'x' plus a newline, or a lone newline when a single byte remains, so the total hits size
    // exactly (size 25 adds ";\n").
    QByteArray text = "[Windows]\nMain=1,2,3,4\n";
    while (text.size() < size) {
        const qsizetype line = qsizetype(std::min<qint64>(80, size - text.size()));
        text += line == 1 ? QByteArray("\n") : ';' + QByteArray(line - 2, 'x') + '\n';
    }
    return text;
}

// At kIniMaxBytes the file is read and rewritten; one byte more, and reading gives empty, writing
// fails and the file stays as it was.
TEST_F(IniFileTest, FileOverTheCapIsNeitherReadNorRewritten) {
    struct Case {
        const char* name;
        qint64 size;
        bool used;
    };
    const Case cases[] = {
        {.name = "at the cap", .size = kIniMaxBytes, .used = true},
        {.name = "one byte over", .size = kIniMaxBytes + 1, .used = false},
        {.name = "far over", .size = 8 * kIniMaxBytes, .used = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray content = IniOfSize(c.size);
        ASSERT_EQ(content.size(), c.size);
        WriteRaw(content);
        EXPECT_EQ(IniRead("Windows", "Main", Path()), c.used ? "1,2,3,4" : "");
        // The new value has the same length as the old one, so the rewritten file stays exactly at
        // the cap.
        EXPECT_EQ(IniWrite("Windows", "Main", "5,6,7,8", Path()), c.used);
        QByteArray expected = content;
        if (c.used) expected.replace("Main=1,2,3,4", "Main=5,6,7,8");
        EXPECT_TRUE(ReadRaw() == expected);
    }
}

// Runs call on another thread. A call still waiting after a generous while is released by
// opening the FIFO's other end, and counts as blocked.
template <typename T>
bool BlocksOn(const QString& fifo, const std::function<T()>& call, T* result) {
    // A std::future from std::async waits for its thread on get and on destruction, so a call
    // stuck on the FIFO must be released before the result can be collected.
    std::future<T> running = std::async(std::launch::async, call);
    bool blocked = false;
    if (running.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        blocked = true;
        // A nonblocking open for writing succeeds only while a reader has the FIFO open, which
        // unblocks the stuck call; closing at once gives it end of file. With no reader the open
        // fails and nothing else is needed.
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
    *result = running.get();
    return blocked;
}

// A FIFO with no writer would block an ordinary open for reading; both calls must return at once,
// reading empty and failing to write, and must leave the FIFO in place rather than replace it with
// a regular file.
TEST_F(IniFileTest, AFifoIsIgnoredWithoutWaiting) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path()).constData(), 0600), 0);
    QString read = "not run";
    EXPECT_FALSE(BlocksOn<QString>(
        Path(), [&] { return IniRead("Windows", "Main", Path()); }, &read));
    EXPECT_EQ(read, "");
    bool written = true;
    EXPECT_FALSE(BlocksOn<bool>(
        Path(), [&] { return IniWrite("Windows", "Main", "1,2,3,4", Path()); }, &written));
    EXPECT_FALSE(written);
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(Path()).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// Through a symlink to /dev/zero the read still gives empty, and the link is not replaced; a
// folder named like a settings file is neither read nor written into.
TEST_F(IniFileTest, ADeviceOrAFolderIsIgnored) {
    // An endless device: read, it would fill the memory.
    ASSERT_TRUE(QFile::link("/dev/zero", Path()));
    EXPECT_EQ(IniRead("Windows", "Main", Path()), "");
    EXPECT_TRUE(QFileInfo(Path()).isSymLink());

    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.ini"));
    EXPECT_EQ(IniRead("Windows", "Main", Path("folder.ini")), "");
    EXPECT_FALSE(IniWrite("Windows", "Main", "1", Path("folder.ini")));
    EXPECT_TRUE(QDir(Path("folder.ini")).isEmpty());
}

// Comments enough to make the file far longer than the size limit below.
QByteArray LongIni() {
    // Each of the 40 lines is 81 bytes ("; ", 78 letters, newline), 3240 bytes on top of kMixed,
    // well past 1000.
    QByteArray text = kMixed;
    for (int i = 0; i < 40; ++i) text += "; " + QByteArray(78, char('a' + i % 26)) + '\n';
    return text;
}

// With the size limit in force the rewrite cannot finish; the old content must survive whole, and
// the listing, hidden entries included, must show no leftover file beside it.
TEST_F(IniFileTest, FileSizeLimitKeepsTheOldFile) {
    const QByteArray old = LongIni();
    WriteRaw(old);
    bool written = true;
    {
        const testing_support::FileSizeLimit limit(1000);
        ASSERT_TRUE(limit.Active());
        written = IniWrite("Windows", "Main", "5,6,7,8", Path());
    }
    EXPECT_FALSE(written);
    EXPECT_TRUE(ReadRaw() == old);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"tsubu.ini"});
}

// On a tmpfs that Fill has filled, the write fails both over an old file and for a new one; only
// the filler and any old file may remain.
TEST(IniFullDiskTest, AFailedWriteKeepsWhatWasThere) {
    struct Case {
        const char* name;
        bool oldFile;
    };
    const Case cases[] = {{"over the old file", true}, {"a new file", false}};
    const QByteArray old = LongIni();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::SmallTmpfs disk;
        const QString refused = disk.Mount(64);
        // Mount returns an empty string on success and otherwise the reason it failed, which is
        // shown when the test is skipped.
        if (!refused.isEmpty()) {
            GTEST_SKIP() << "cannot mount a tmpfs here (" << refused.toStdString()
                         << "), so writing settings on a full disk is not tried; run as root "
                            "to cover it";
        }
        const QString path = disk.Path("tsubu.ini");
        if (c.oldFile) testing_support::WriteBytes(path, old);
        ASSERT_TRUE(disk.Fill());

        EXPECT_FALSE(IniWrite("Windows", "Main", "5,6,7,8", path));
        if (c.oldFile) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_TRUE(file.readAll() == old);
            EXPECT_EQ(disk.Files(), (QStringList{"filler", "tsubu.ini"}));
        } else {
            EXPECT_EQ(disk.Files(), QStringList{"filler"});
        }
    }
}

// The file goes beside the program only when the program is not installed and its folder is
// writable; otherwise it goes to configDir/<name>/<name>.ini, where the program's own name
// (tsubu-dev) names both folder and file. Being installed wins over a writable folder.
TEST(IniPathTest, BesideTheProgramOnlyWhenNotInstalledAndWritableElseInTheConfigFolder) {
    struct Case {
        const char* what;
        const char* exeDir;
        const char* name;
        bool installed;
        bool writable;
        const char* expected;
    };
    const Case cases[] = {
        {"a build or a copied folder", "/opt/tsubu", "tsubu", false, true, "/opt/tsubu/tsubu.ini"},
        {"a copied folder, read-only", "/opt/tsubu", "tsubu", false, false,
         "/home/u/.config/tsubu/tsubu.ini"},
        {"renamed", "/opt/tsubu", "tsubu-dev", false, true, "/opt/tsubu/tsubu-dev.ini"},
        {"renamed, read-only", "/opt/tsubu", "tsubu-dev", false, false,
         "/home/u/.config/tsubu-dev/tsubu-dev.ini"},
        {"the package, run by a user", "/usr/bin", "tsubu", true, false,
         "/home/u/.config/tsubu/tsubu.ini"},
        // Root may write into /usr/bin; it belongs to the package manager all the same.
        {"the package, run by root", "/usr/bin", "tsubu", true, true,
         "/home/u/.config/tsubu/tsubu.ini"},
        {"installed into a prefix of the user's", "/home/u/apps/bin", "tsubu", true, true,
         "/home/u/.config/tsubu/tsubu.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ChooseIniPath(c.exeDir, c.name, c.installed, c.writable, "/home/u/.config"),
                  c.expected);
    }
}

// Folders laid out as an install, a build and copies leave them, in a temporary folder.
TEST(IniPathTest, AProgramRunsInstalledFromTheConfiguredProgramFolderOrAnInstalledTree) {
    // configured/bin is the install place's bin folder, other/ holds a real entry file at
    // ../share/applications from its bin, folder/ holds a directory under the entry's name, and
    // copied/bin and build hold no entry.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const auto at = [&](const char* relative) {
        return root.filePath(QString::fromUtf8(relative));
    };
    const QString entry = QStringLiteral("../share/applications/org.example.desktop");
    for (const char* folder : {"configured/bin", "other/bin", "other/share/applications",
                               "copied/bin", "build", "folder/bin/share/applications"}) {
        ASSERT_TRUE(QDir().mkpath(at(folder)));
    }
    testing_support::WriteBytes(at("other/share/applications/org.example.desktop"));
    // An entry of that name that is a folder is no installed entry.
    ASSERT_TRUE(QDir().mkpath(at("folder/share/applications/org.example.desktop")));
    // As /bin is /usr/bin on a merged /usr.
    ASSERT_TRUE(QFile::link(at("configured"), at("merged")));
    // The entry path is relative to the bin folder, so it is resolved from each tested program
    // folder in turn.
    const InstallPlace place{at("configured/bin"), entry};

    struct Case {
        const char* what;
        QString exeDir;
        InstallPlace place;
        bool installed;
    };
    // A program counts as installed when its folder is the configured bin folder, even through a
    // link or with a trailing slash, or when the entry path from its folder names a regular file;
    // an empty folder or an empty InstallPlace is never installed.
    const Case cases[] = {
        {"the configured program folder", at("configured/bin"), place, true},
        {"the same folder by a link", at("merged/bin"), place, true},
        {"the same, spelt with a trailing slash", at("configured/bin/"), place, true},
        {"a tree installed with another prefix", at("other/bin"), place, true},
        {"a program copied into a bin folder", at("copied/bin"), place, false},
        {"a build tree", at("build"), place, false},
        {"an entry's name on a folder", at("folder/bin"), place, false},
        {"no folder known", QString(), place, false},
        {"a build that names no install place", at("other/bin"), InstallPlace{}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RunsInstalled(c.exeDir, c.place), c.installed);
    }
}

// The build says where it installs: without it, an installed program would write beside itself.
TEST(IniPathTest, TheBuildNamesItsInstallPlace) {
    // The build must supply an absolute bin folder and a relative entry path whose file name
    // matches TSUBU_DESKTOP_FILE.
    const InstallPlace built = BuiltInstallPlace();
    EXPECT_TRUE(QDir::isAbsolutePath(built.binDir)) << built.binDir.toStdString();
    EXPECT_TRUE(QDir::isRelativePath(built.entryFromBinDir)) << built.entryFromBinDir.toStdString();
    EXPECT_EQ(QFileInfo(built.entryFromBinDir).fileName(),
              QFileInfo(QStringLiteral(TSUBU_DESKTOP_FILE)).fileName());
}

// SetIniPathForTesting redirects IniPath, and SettingWrite creates the missing config/tsubu
// folders that IniWrite alone would not; only EXPECTs come before the reset, so the reset always
// runs and later tests get the path back as it was.
TEST_F(IniFileTest, SettingsGoToTheChosenFileAndItsFolderIsCreated) {
    const QString file = Path("config/tsubu/tsubu.ini");
    SetIniPathForTesting(file);
    EXPECT_EQ(IniPath(), file);
    EXPECT_EQ(SettingRead("Windows", "Main"), "");
    EXPECT_TRUE(SettingWrite("Windows", "Main", "1,2,3,4"));
    EXPECT_EQ(SettingRead("windows", "main"), "1,2,3,4");
    EXPECT_EQ(IniRead("Windows", "Main", file), "1,2,3,4");
    SetIniPathForTesting(QString());
}

}  // namespace
}  // namespace settings
