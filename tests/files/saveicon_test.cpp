/*
 * Tests SaveIcon, which writes an encoded icon to a path, and WriteInPlace, which overwrites the
 * bytes of an existing file. An ordinary save must replace the file with a new one. In a folder
 * the user may not write, a writable old icon is instead overwritten in place, keeping its inode.
 * Failures such as a missing folder, a folder in the way, a full disk, a file-size limit or a FIFO
 * must return false with "path: reason" and leave the old bytes and the folder listing as they
 * were. Checks that depend on folder permissions run in a forked child through InChild, and are
 * skipped when no user bound by those permissions can be had.
 */
#include "files/saveicon.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>

#include "files/inplace.h"
#include "picture/icowriter.h"
#include "support/filebytes.h"
#include "support/icofixture.h"
#include "support/qtprint.h"
#include "support/writefaults.h"

namespace files {
namespace {

using picture::EncodeIcon;
using picture_test::KeyedCanvas;
using picture_test::kIconKey;

// A missing or unopenable file gives an empty array rather than an error, so a comparison against
// an expected encoding simply fails.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(SaveIcon, WritesTheEncodedIconAndReplacesAnOldFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("cat.ico");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // At 10000 bytes the old file is longer than the new icon, so any tail left over would
        // show in the comparison below.
        old.write(QByteArray(10000, 'x'));
    }
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    QString error;
    ASSERT_TRUE(SaveIcon(path, KeyedCanvas(), kIconKey, &error)) << error.toStdString();
    EXPECT_EQ(ReadAll(path), EncodeIcon(KeyedCanvas(), kIconKey));
    // Hidden files are listed too, so a temporary file left beside the icon would fail this.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"cat.ico"});
    // Replaced by a new file, not written over in place: a failure half-way could not have
    // touched the old one.
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
}

TEST(SaveIcon, FailureReturnsFalseWithAReasonAndLeavesNoFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));

    // The same reason is expected whether the folder is missing or a plain file stands where the
    // folder should be.
    const QString notFound = QStringLiteral("指定されたパスが見つかりません。");
    struct Case {
        const char* name;
        QString path;
        QString reason;  // empty: any
    };
    const Case cases[] = {
        {"folder missing", dir.filePath("missing/a.ico"), notFound},
        {"a file where the folder should be", dir.filePath("plain/a.ico"), notFound},
        // A kernel file system where nobody, root included, may create files.
        {"a folder nobody can write", QStringLiteral("/proc/self/a.ico"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(SaveIcon(c.path, KeyedCanvas(), kIconKey, &error));
        // Whatever the cause, the message begins with the path and ": ".
        EXPECT_TRUE(error.startsWith(c.path + ": ")) << error.toStdString();
        if (!c.reason.isEmpty()) {
            EXPECT_EQ(error, c.path + ": " + c.reason);
        }
        // A failed save must not leave a file, not even an empty one, at the target.
        EXPECT_FALSE(QFile::exists(c.path));
    }

    // A folder already at the target path has its own reason, and it must stay a folder and stay
    // empty.
    const QString folder = dir.filePath("folder");
    QString error;
    EXPECT_FALSE(SaveIcon(folder, KeyedCanvas(), kIconKey, &error));
    EXPECT_EQ(error, folder + QStringLiteral(": 同じ名前のフォルダーがあります。"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QDir(folder).isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"plain"});

    // A 16x16 RGB32 image is refused; only a non-empty reason and the absence of a file are
    // required.
    EXPECT_FALSE(SaveIcon(dir.filePath("small.ico"), QImage(16, 16, QImage::Format_RGB32), kIconKey,
                          &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath("small.ico")));
}

// Runs check in a child process that an alarm ends after `seconds`, so that a check that waits
// for ever fails instead of hanging the tests. With boundIn, the child runs as a user whom the
// permissions of that folder bind: this user when not root, else "nobody" (root passes every
// permission check); nullopt when no such user can reach the folder or may still write there.
std::optional<bool> InChild(const std::function<bool()>& check, const QString* boundIn = nullptr,
                            unsigned seconds = 60) {
    // Stays empty when no folder is given; bound() is only called when boundIn is set.
    const QByteArray native = boundIn ? QFile::encodeName(*boundIn) : QByteArray();
    // The user must be able to enter the folder but not write in it. access() checks the real ids,
    // which setuid as root sets along with the effective ones.
    auto bound = [&] { return ::access(native, X_OK) == 0 && ::access(native, W_OK) != 0; };
    const passwd* nobody = ::getpwnam("nobody");
    // When the passwd lookup finds no "nobody", fixed ids are used instead.
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        ::alarm(seconds);
        if (boundIn) {
            // The groups and the gid are dropped before the uid, because after setuid the process
            // may no longer change them.
            if (::geteuid() == 0 &&
                (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
                ::_exit(77);
            // This also catches a non-root caller who can still write in the folder, and a
            // "nobody" who cannot enter it.
            if (!bound()) ::_exit(77);
        }
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    // A failed wait counts as a failed check, not as a skip.
    if (::waitpid(child, &status, 0) != child) return false;
    if (WIFSIGNALED(status)) {
        ADD_FAILURE() << "the check ended by signal " << WTERMSIG(status)
                      << (WTERMSIG(status) == SIGALRM ? " (it waited for ever)" : "");
        return false;
    }
    if (WEXITSTATUS(status) == 77) return std::nullopt;
    return WEXITSTATUS(status) == 0;
}

// Runs with the default 60-second alarm.
std::optional<bool> AsBoundUser(const QString& folder, const std::function<bool()>& check) {
    return InChild(check, &folder);
}

// In a child process the test's own expectations are not seen: a check says why it failed.
bool Says(bool ok, const QString& what) {
    // The child shares the parent's stderr, so the reason appears in the test log next to the
    // failed expectation.
    if (!ok) std::fprintf(stderr, "%s\n", what.toLocal8Bit().constData());
    return ok;
}

// A folder inside a temporary folder that another user can reach; Lock() makes it read-only
// for everyone.
class LockedFolderTest : public ::testing::Test {
  protected:
    // Group and others get read and search but not write on the temporary folder, so "nobody" can
    // reach the locked folder but cannot write beside it.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QFile::setPermissions(dir_.path(), kOpen));
        ASSERT_TRUE(QDir(dir_.path()).mkdir("locked"));
        folder_ = dir_.filePath("locked");
    }
    // Write permission on the folder is given back because entries in it can only be removed with
    // it, and QTemporaryDir must delete them.
    void TearDown() override { QFile::setPermissions(folder_, kOpen); }

    void Lock() const {
        // Every write bit is cleared and read and search are kept for all, so files in the folder
        // stay reachable.
        ASSERT_TRUE(QFile::setPermissions(folder_, QFile::ReadOwner | QFile::ExeOwner |
                                                       QFile::ReadGroup | QFile::ExeGroup |
                                                       QFile::ReadOther | QFile::ExeOther));
    }

    static constexpr QFile::Permissions kOpen =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    QTemporaryDir dir_;
    QString folder_;
};

constexpr const char* kNoBoundUser =
    "no user whom folder permissions bind can be had here (root without a usable \"nobody\")";

TEST_F(LockedFolderTest, NewIconInAReadOnlyFolderIsRefused) {
    Lock();
    const QString path = folder_ + "/a.ico";
    // A refusal only counts when it also comes with a reason.
    const std::optional<bool> refused = AsBoundUser(folder_, [&] {
        QString error;
        return !SaveIcon(path, KeyedCanvas(), kIconKey, &error) && !error.isEmpty();
    });
    if (!refused) GTEST_SKIP() << kNoBoundUser;
    EXPECT_TRUE(*refused);
    // No temporary file was left behind in the locked folder.
    EXPECT_TRUE(QDir(folder_).isEmpty());
}

TEST_F(LockedFolderTest, WritableIconInAReadOnlyFolderIsWrittenInPlace) {
    const QString path = folder_ + "/x.ico";
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(10000, 'o'));
    }
    // The file is writable by everyone but the folder will not be, so it cannot be replaced and
    // must be overwritten in place.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner |
                                                QFile::ReadGroup | QFile::WriteGroup |
                                                QFile::ReadOther | QFile::WriteOther));
    Lock();
    const std::optional<bool> saved =
        AsBoundUser(folder_, [&] { return SaveIcon(path, KeyedCanvas(), kIconKey); });
    if (!saved) GTEST_SKIP() << kNoBoundUser;
    EXPECT_TRUE(*saved);
    EXPECT_EQ(ReadAll(path), EncodeIcon(KeyedCanvas(), kIconKey));
    // Only the icon remains, with no hidden temporary file beside it.
    EXPECT_EQ(QDir(folder_).entryList(QDir::Files | QDir::Hidden), QStringList{"x.ico"});
}

// Calls WriteInPlace directly as the test's own user, without Lock(), so the folder is writable
// here.
TEST_F(LockedFolderTest, WriteInPlaceKeepsTheFileAndCutsItToTheNewLength) {
    const QByteArray icon = EncodeIcon(KeyedCanvas(), kIconKey);
    struct Case {
        const char* name;
        QByteArray old;
    };
    const Case cases[] = {
        {"longer old file", QByteArray(10000, 'o')},
        {"shorter old file", QByteArray(100, 'o')},
        {"empty old file", QByteArray()},
    };
    const QString path = folder_ + "/x.ico";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from its own old content at the same path.
        testing_support::WriteBytes(path, c.old);
        struct stat before {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
        QString reason;
        EXPECT_EQ(WriteInPlace(path, icon, &reason), InPlace::Written) << reason.toStdString();
        EXPECT_EQ(ReadAll(path), icon);
        struct stat after {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
        // Same inode: the existing file was overwritten, not replaced.
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
    QString reason;
    // A missing file is reported as NotOpened and is not created.
    EXPECT_EQ(WriteInPlace(folder_ + "/missing.ico", icon, &reason), InPlace::NotOpened);
    EXPECT_FALSE(QFile::exists(folder_ + "/missing.ico"));
}

// Where the file system reserves no space itself (ext2, NFSv3), the C library reserves it by
// reading the file's blocks: the file opened write-only made every in-place save fail with "Bad
// file descriptor". A full disk is still refused before the old bytes are touched.
TEST(WriteInPlace, WorksWhereTheFileSystemCannotReserveSpace) {
    testing_support::SmallExt2 disk;
    const QString why = disk.Mount(256);
    if (!why.isEmpty()) GTEST_SKIP() << "no ext2 file system: " << why.toStdString();
    const QByteArray icon = EncodeIcon(KeyedCanvas(), kIconKey);
    struct Case {
        const char* name;
        QByteArray old;
        bool fullDisk;
    };
    const Case cases[] = {
        {"a longer old file", QByteArray(10000, 'o'), false},
        {"a shorter old file", QByteArray(100, 'o'), false},
        {"an old file of the same length", QByteArray(icon.size(), 'o'), false},
        {"an empty old file", QByteArray(), false},
        {"a shorter old file on a full disk", QByteArray(1000, 'o'), true},
    };
    const QString path = disk.Path("x.ico");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The filler from a previous full-disk case is removed first, so each case starts with
        // free space.
        QFile::remove(disk.Path("filler"));
        testing_support::WriteBytes(path, c.old);
        if (c.fullDisk) {
            ASSERT_TRUE(disk.Fill());
        }
        QString reason;
        const InPlace result = WriteInPlace(path, icon, &reason);
        if (c.fullDisk) {
            EXPECT_EQ(result, InPlace::Failed);
            EXPECT_FALSE(reason.isEmpty());
            // On a full disk the old bytes must be left untouched, not partly overwritten.
            EXPECT_EQ(ReadAll(path), c.old);
        } else {
            EXPECT_EQ(result, InPlace::Written) << reason.toStdString();
            EXPECT_EQ(ReadAll(path), icon);
        }
    }
}

// The in-place write of an icon in a folder its user may not write: a full disk or a file-size
// limit must not cost the old icon. The old icon is smaller than the new one, so the new one
// needs space the old one did not have.
TEST(SaveIcon, InPlaceWriteThatFailsKeepsTheOldIconAndIsReported) {
    // 1000 bytes is below the 2000-byte limit used below and below the new icon's size, so the new
    // icon needs room the old one did not.
    const QByteArray old(1000, 'o');
    struct Case {
        const char* name;
        bool fullDisk;  // else a file-size limit above the old icon and below the new one
        QString reason;
    };
    const Case cases[] = {
        {"file-size limit", false, QStringLiteral("ファイルのサイズの上限を超えています。")},
        {"full disk", true, QStringLiteral("ディスクに十分な空き領域がありません。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A disk is made for each case but is only mounted in the full-disk case.
        testing_support::SmallTmpfs disk;
        QTemporaryDir plain;
        ASSERT_TRUE(plain.isValid());
        QString folder = plain.path();
        // Only the owner may write, so the dropped-to user cannot, and SaveIcon has to take the
        // in-place path.
        ASSERT_TRUE(QFile::setPermissions(
            folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        if (c.fullDisk) {
            const QString refused = disk.Mount(64);
            if (!refused.isEmpty()) {
                GTEST_SKIP() << "cannot mount a tmpfs here (" << refused.toStdString()
                             << "), so a full disk is not tried; run as root to cover it";
            }
            // The folder becomes the tmpfs mount itself, taken from a path inside it.
            folder = QFileInfo(disk.Path("pic.ico")).path();
        }
        const QString path = folder + "/pic.ico";
        testing_support::WriteBytes(path, old);
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner |
                                                    QFile::ReadGroup | QFile::WriteGroup |
                                                    QFile::ReadOther | QFile::WriteOther));
        if (c.fullDisk) {
            ASSERT_TRUE(disk.Fill());
        }

        const std::optional<bool> reported = AsBoundUser(folder, [&] {
            // The limit is set inside the child, so it binds only the check and not the parent
            // test.
            std::optional<testing_support::FileSizeLimit> limit;
            if (!c.fullDisk) limit.emplace(2000);
            QString error;
            const bool saved = SaveIcon(path, KeyedCanvas(), kIconKey, &error);
            return Says(!saved && error == path + ": " + c.reason, error);
        });
        if (!reported) GTEST_SKIP() << kNoBoundUser;
        EXPECT_TRUE(*reported);
        EXPECT_EQ(ReadAll(path), old);
        // The full disk keeps its filler file; otherwise only the old icon is listed.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                  c.fullDisk ? QStringList({"filler", "pic.ico"}) : QStringList{"pic.ico"});
    }
}

// A FIFO named like the icon: written in place it would wait for a reader for ever, and
// replaced it would become a file nobody asked for. A regression fails by the alarm.
TEST_F(LockedFolderTest, AFifoIsRefusedWithoutWaitingAndLeftAsItIs) {
    const QString path = folder_ + "/x.ico";
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);  // past the umask
    // The reason SpecialFileReason() gives, prefixed with the path as SaveIcon reports it.
    const QString refusal = path + ": " + SpecialFileReason();
    auto refused = [&] {
        QString error;
        const bool saved = SaveIcon(path, KeyedCanvas(), kIconKey, &error);
        return Says(!saved && error == refusal, error);
    };
    Lock();
    // A 10-second alarm, so a save that blocks opening the FIFO ends by SIGALRM and fails instead
    // of hanging.
    const std::optional<bool> inLockedFolder = InChild(refused, &folder_, 10);
    if (!inLockedFolder) GTEST_SKIP() << kNoBoundUser;
    EXPECT_TRUE(*inLockedFolder) << "read-only folder";
    // The folder is writable again, so this second run, as the test's own user, checks that the
    // FIFO is not replaced either.
    ASSERT_TRUE(QFile::setPermissions(folder_, kOpen));
    EXPECT_EQ(InChild(refused, nullptr, 10), std::optional<bool>(true)) << "writable folder";
    EXPECT_TRUE(QFileInfo(path).exists());
    // Still a special file: it was neither turned into a regular file nor removed.
    EXPECT_FALSE(QFileInfo(path).isFile());
    // System entries are listed so the FIFO itself counts, and nothing else may appear.
    EXPECT_EQ(QDir(folder_).entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                      QDir::NoDotAndDotDot),
              QStringList{"x.ico"});

    // Written in place, a FIFO is refused without waiting, with or without a reader.
    const std::optional<bool> direct = InChild(
        [&] {
            QString reason;
            // With no reader, the FIFO is not opened at all.
            if (WriteInPlace(path, "x", &reason) != InPlace::NotOpened) return false;
            // A non-blocking read open does not wait for a writer; once it is open, a writer could
            // open, yet the write must still be refused.
            const int reader =
                ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (reader < 0) return false;
            const bool ok = WriteInPlace(path, "x", &reason) == InPlace::Failed &&
                            reason == SpecialFileReason();
            ::close(reader);
            return ok;
        },
        nullptr, 10);
    EXPECT_EQ(direct, std::optional<bool>(true));
}

TEST(SaveIcon, FullDiskFailsAndKeepsWhatWasThere) {
    struct Case {
        const char* name;
        bool oldFile;
    };
    // A full disk must keep an old icon intact and must not leave a new icon behind.
    const Case cases[] = {{"over an old icon", true}, {"a new icon", false}};
    const QByteArray old(10000, 'o');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::SmallTmpfs disk;
        const QString refused = disk.Mount(64);
        if (!refused.isEmpty()) {
            GTEST_SKIP() << "cannot mount a tmpfs here (" << refused.toStdString()
                         << "), so saving on a full disk is not tried; run as root to cover it";
        }
        const QString path = disk.Path("pic.ico");
        if (c.oldFile) testing_support::WriteBytes(path, old);
        // The disk is filled after the old icon is written, so the old icon exists but the save
        // has no room.
        ASSERT_TRUE(disk.Fill());

        QString error;
        EXPECT_FALSE(SaveIcon(path, KeyedCanvas(), kIconKey, &error));
        EXPECT_EQ(error, path + QStringLiteral(": ディスクに十分な空き領域がありません。"));
        if (c.oldFile) {
            EXPECT_EQ(ReadAll(path), old);
            // Only the filler and the old icon remain, with no temporary file.
            EXPECT_EQ(disk.Files(), (QStringList{"filler", "pic.ico"}));
        } else {
            EXPECT_EQ(disk.Files(), QStringList{"filler"});
        }
    }
}

TEST(SaveIcon, FileSizeLimitFailsAndKeepsTheOldIcon) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("pic.ico");
    const QByteArray old(10000, 'o');
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(old), old.size());
    }
    QString error;
    // Starts true so that only a false return from the save below passes the check.
    bool saved = true;
    {
        // Well under the icon's 4286 bytes, so the write stops part-way.
        const testing_support::FileSizeLimit limit(1000);
        // The test stops here if the limit could not be put in place.
        ASSERT_TRUE(limit.Active());
        saved = SaveIcon(path, KeyedCanvas(), kIconKey, &error);
    }
    // The limit has ended with its block, so the checks below read and list files without it.
    EXPECT_FALSE(saved);
    EXPECT_EQ(error, path + QStringLiteral(": ファイルのサイズの上限を超えています。"));
    EXPECT_EQ(ReadAll(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"pic.ico"});
}

// Python's PIL, from Debian, as a decoder that shares no code with ours: it prints the size and
// then every pixel as RRGGBBAA, row by row.
const char* const kPilScript = R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
print(im.format, im.size[0], im.size[1])
im = im.convert("RGBA")
for y in range(im.size[1]):
    print(" ".join("%02x%02x%02x%02x" % im.getpixel((x, y)) for x in range(im.size[0])))
)";

// PIL decodes the saved file independently, and every pixel is compared with the canvas it came
// from.
TEST(SaveIcon, PilReadsTheSameImage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("pil.ico");
    const QImage canvas = KeyedCanvas();
    ASSERT_TRUE(SaveIcon(path, canvas, kIconKey));

    QProcess python;
    // With -c, the path becomes sys.argv[1] for the script.
    python.start("/usr/bin/python3", {"-c", kPilScript, path});
    ASSERT_TRUE(python.waitForFinished(60000))
        << "/usr/bin/python3 did not run: install the Debian packages python3 and python3-pil";
    const QString err = QString::fromUtf8(python.readAllStandardError());
    ASSERT_FALSE(err.contains("No module named 'PIL'"))
        << "Python's PIL is missing: install the Debian package python3-pil (scripts/setup)";
    ASSERT_EQ(python.exitCode(), 0) << err.toStdString();

    const QStringList lines =
        QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // One header line plus 32 pixel rows for a 32x32 icon.
    ASSERT_EQ(lines.size(), 33);
    EXPECT_EQ(lines[0], "ICO 32 32");
    for (int y = 0; y < 32; ++y) {
        const QStringList row = lines[y + 1].split(u' ');
        ASSERT_EQ(row.size(), 32);
        for (int x = 0; x < 32; ++x) {
            const QRgb p = canvas.pixel(x, y);
            // Key-colored pixels must come back fully transparent. The others must come back
            // opaque with the same RGB: p = 0xff123456 gives "123456" and then "ff", so
            // "123456ff".
            const QString want =
                p == kIconKey ? QStringLiteral("00000000")
                              : QStringLiteral("%1ff").arg(p & 0xffffffu, 6, 16, QLatin1Char('0'));
            ASSERT_EQ(row[x], want) << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace files
