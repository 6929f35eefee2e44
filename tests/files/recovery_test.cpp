#include "files/recovery.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

#include "files/icowriter.h"
#include "icofixture.h"
#include "support/filebytes.h"
#include "support/writefaults.h"

namespace files {
namespace {

using testing_support::ReadBytes;
using testing_support::WriteBytes;

const QRgb kKey = qRgb(191, 205, 219);  // the editor's key colour

// Every pixel its own colour, with key-colour pixels on a diagonal band.
QImage Canvas(int seed = 0) {
    QImage image(32, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            image.setPixel(x, y,
                           (x + y + seed) % 7 == 0 ? kKey : qRgb(x * 8, y * 8, (seed * 40) % 256));
        }
    }
    return image;
}

// The canvas as a copy gives it back: the key colour transparent, every other pixel opaque.
QImage AsRecovered(const QImage& canvas) {
    QImage want = canvas.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if ((want.pixel(x, y) & 0xffffff) == (kKey & 0xffffff)) want.setPixel(x, y, 0);
    return want;
}

QByteArray Field(const char* name, const QByteArray& value) {
    return name + (" " + QByteArray::number(value.size())) + "\n" + value;
}

TEST(RecoveryFormat, IsAHeaderTheTwoNamesAndTheIconAsSaveWritesIt) {
    const QImage canvas = Canvas();
    const QByteArray bytes =
        EncodeRecovery(canvas, kKey, QStringLiteral("/home/絵"), QStringLiteral("a b.bmp"));
    const QByteArray want = "tsubu recovery 1\n" + Field("folder", "/home/絵") + "\n" +
                            Field("file", "a b.bmp") + "\n" +
                            Field("icon", EncodeIcon(canvas, kKey));
    EXPECT_EQ(bytes, want);
    EXPECT_TRUE(EncodeRecovery(QImage(16, 32, QImage::Format_RGB32), kKey, "", "").isEmpty());
}

TEST(RecoveryFormat, GivesBackTheDrawingAndBothNamesExactly) {
    struct Case {
        const char* what;
        QString TgtPath, TgtFile;
    };
    const Case cases[] = {
        {"no document", "", ""},
        {"a picture in the root", "/", "x.ico"},
        {"names that look like the header", "/tmp/folder 3\nfile 1", "icon 4\n.bmp"},
        {"Japanese names", "/home/ユーザー/デスクトップ", "アイコン.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage canvas = Canvas(3);
        QString why;
        const auto got = DecodeRecovery(EncodeRecovery(canvas, kKey, c.TgtPath, c.TgtFile), &why);
        ASSERT_TRUE(got) << why.toStdString();
        EXPECT_EQ(got->TgtPath, c.TgtPath);
        EXPECT_EQ(got->TgtFile, c.TgtFile);
        EXPECT_TRUE(files_test::SamePixels(got->canvas, AsRecovered(canvas)));
    }
}

TEST(RecoveryFormat, RefusesEveryDamagedCopy) {
    const QByteArray good = EncodeRecovery(Canvas(), kKey, "/d", "f.ico");
    ASSERT_TRUE(DecodeRecovery(good));
    const QByteArray icon = EncodeIcon(Canvas(), kKey);
    // A 16x16 icon, well formed, where the canvas must be 32x32.
    const QByteArray smallIcon =
        files_test::IconFile({files_test::BitmapEntry(files_test::Solid(16, 16, qRgb(1, 2, 3)))});
    const QByteArray head =
        "tsubu recovery 1\n" + Field("folder", "/d") + "\n" + Field("file", "f.ico") + "\n";
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"another program's file", icon},
        {"a later version", QByteArray(good).replace("recovery 1", "recovery 2")},
        {"cut off in the picture", good.left(good.size() - 1)},
        {"cut off in the header", good.left(20)},
        {"a byte after the picture", good + "x"},
        {"a length past the end", head + "icon 99999\n" + icon},
        {"a signed length", QByteArray(good).replace("folder 2", "folder +2")},
        {"a length that is not a number", QByteArray(good).replace("file 5", "file 5x")},
        {"an empty length", QByteArray(good).replace("file 5", "file ")},
        {"a length too long to be one", head + "icon 0000000000004286\n" + icon},
        {"no line break after a name", QByteArray(good).replace("f.ico\nicon", "f.icoicon")},
        {"fields out of order", "tsubu recovery 1\n" + Field("file", "f.ico") + "\n" +
                                    Field("folder", "/d") + "\n" + Field("icon", icon)},
        {"a picture that is no icon", head + Field("icon", QByteArray(4286, 'x'))},
        {"an icon of another size", head + Field("icon", smallIcon)},
    };
    for (const Case& c : cases) {
        QString why;
        EXPECT_FALSE(DecodeRecovery(c.bytes, &why)) << c.what;
        EXPECT_FALSE(why.isEmpty()) << c.what;
    }
}

TEST(RecoveryFolderTest, IsTheStateHomesOwnFolder) {
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_STATE_HOME");
    struct Case {
        const char* value;  // nullptr: unset
        QString want;
    };
    const QString home = QDir::homePath();
    const Case cases[] = {
        {"/var/state", "/var/state/tsubu"},
        {nullptr, home + "/.local/state/tsubu"},
        {"", home + "/.local/state/tsubu"},
        {"relative/state", home + "/.local/state/tsubu"},
    };
    for (const Case& c : cases) {
        if (c.value) {
            qputenv("XDG_STATE_HOME", c.value);
        } else {
            qunsetenv("XDG_STATE_HOME");
        }
        EXPECT_EQ(RecoveryFolder(), c.want) << (c.value ? c.value : "(unset)");
    }
    if (wasSet) {
        qputenv("XDG_STATE_HOME", saved);
    } else {
        qunsetenv("XDG_STATE_HOME");
    }
}

// A state folder in a temporary folder, and copies in it as editors that are gone leave them.
class RecoveryStoreTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString Folder() const { return dir.filePath(QStringLiteral("state/tsubu")); }
    QStringList Files() const {
        return QDir(Folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // A copy whose editor is gone: written, then its lock names a process that has ended.
    QString LeftBehind(const QImage& canvas, const QString& file, const QDateTime& written) {
        RecoveryCopy copy = RecoveryCopy::New(Folder());
        EXPECT_TRUE(copy.Write(canvas, kKey, QStringLiteral("/pictures"), file));
        const QString path = copy.FilePath();
        const QByteArray lock = ReadBytes(copy.LockPath());
        copy.Release();
        WriteBytes(path + QStringLiteral(".lock"), DeadOwner(lock));
        SetTime(path, written);
        return path;
    }
    // The lock file of this process, with the id of a process that has ended in its place.
    static QByteArray DeadOwner(const QByteArray& ourLock) {
        QProcess gone;
        gone.start(QStringLiteral("true"), {});
        EXPECT_TRUE(gone.waitForStarted());
        const qint64 pid = gone.processId();
        EXPECT_TRUE(gone.waitForFinished());
        const qsizetype eol = ourLock.indexOf('\n');
        EXPECT_GT(eol, 0) << ourLock.toStdString();
        return QByteArray::number(pid) + ourLock.mid(eol);
    }
    static void SetTime(const QString& path, const QDateTime& t) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(t, QFileDevice::FileModificationTime));
    }
    static QStringList Paths(const std::vector<RecoveryCopy>& copies) {
        QStringList paths;
        for (const RecoveryCopy& c : copies) paths << c.FilePath();
        return paths;
    }

    QTemporaryDir dir;
    const QDateTime now = QDateTime::currentDateTime();
};

TEST_F(RecoveryStoreTest, AWriteMakesAPrivateFolderHoldsTheLockAndReplacesTheCopyWhole) {
    RecoveryCopy copy = RecoveryCopy::New(Folder());
    EXPECT_FALSE(QFileInfo::exists(Folder())) << "nothing before the first write";
    EXPECT_FALSE(copy.Locked());
    ASSERT_TRUE(copy.Write(Canvas(1), kKey, "/a", "one.ico"));
    EXPECT_EQ(QFile::permissions(Folder()) & 0x0077, 0) << "neither group nor others";
    EXPECT_TRUE(copy.Locked());
    ASSERT_TRUE(copy.Write(Canvas(2), kKey, "/b", "two.bmp"));
    EXPECT_EQ(ReadBytes(copy.FilePath()), EncodeRecovery(Canvas(2), kKey, "/b", "two.bmp"));
    const QString name = QFileInfo(copy.FilePath()).fileName();
    EXPECT_EQ(Files(), QStringList({name, name + ".lock"})) << "no temporary file stays";
    const auto back = copy.Read();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->TgtFile, "two.bmp");
    EXPECT_TRUE(files_test::SamePixels(back->canvas, AsRecovered(Canvas(2))));
}

TEST_F(RecoveryStoreTest, DiscardRemovesTheCopyItsUnfinishedWritesAndItsLock) {
    RecoveryCopy copy = RecoveryCopy::New(Folder());
    ASSERT_TRUE(copy.Write(Canvas(), kKey, "", ""));
    WriteBytes(copy.FilePath() + ".Ab12Cd", "half a write");
    RecoveryCopy other = RecoveryCopy::New(Folder());
    ASSERT_TRUE(other.Write(Canvas(), kKey, "", ""));
    copy.Discard();
    EXPECT_FALSE(copy.Locked());
    const QString name = QFileInfo(other.FilePath()).fileName();
    EXPECT_EQ(Files(), QStringList({name, name + ".lock"})) << "the other editor's are kept";
}

TEST_F(RecoveryStoreTest, ReleaseLeavesTheCopyForTheNextStart) {
    RecoveryCopy copy = RecoveryCopy::New(Folder());
    ASSERT_TRUE(copy.Write(Canvas(), kKey, "", ""));
    const QString path = copy.FilePath();
    copy.Release();
    EXPECT_EQ(Files(), QStringList({QFileInfo(path).fileName()}));
    EXPECT_EQ(Paths(ClaimStaleCopies(Folder())), QStringList({path}));
}

TEST_F(RecoveryStoreTest, AFullDiskKeepsTheLastCompleteCopy) {
    testing_support::SmallTmpfs disk;
    const QString why = disk.Mount(64);
    if (!why.isEmpty()) GTEST_SKIP() << "no small file system: " << why.toStdString();
    RecoveryCopy copy = RecoveryCopy::New(disk.Path("tsubu"));
    ASSERT_TRUE(copy.Write(Canvas(1), kKey, "/a", "one.ico"));
    const QByteArray before = ReadBytes(copy.FilePath());
    ASSERT_TRUE(disk.Fill());
    QString error;
    EXPECT_FALSE(copy.Write(Canvas(2), kKey, "/a", "one.ico", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadBytes(copy.FilePath()), before);
    const QString name = QFileInfo(copy.FilePath()).fileName();
    EXPECT_EQ(QDir(disk.Path("tsubu")).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({name, name + ".lock"}));
}

TEST_F(RecoveryStoreTest, StaleCopiesAreClaimedNewestFirstAndRunningEditorsKeepTheirs) {
    const QString old = LeftBehind(Canvas(1), "old.ico", now.addSecs(-3600));
    const QString newest = LeftBehind(Canvas(2), "newest.ico", now.addSecs(-10));
    const QString middle = LeftBehind(Canvas(3), "middle.ico", now.addSecs(-60));
    RecoveryCopy running = RecoveryCopy::New(Folder());  // an editor at work right now
    ASSERT_TRUE(running.Write(Canvas(4), kKey, "", ""));
    SetTime(running.FilePath(), now);
    // One that has run for days, where the file system keeps no native locks: only its lock
    // file says that it runs.
    const QString days = LeftBehind(Canvas(5), "days.ico", now);
    WriteBytes(days + ".lock", ReadBytes(running.LockPath()));
    SetTime(days + ".lock", now.addDays(-3));

    std::vector<RecoveryCopy> claimed = ClaimStaleCopies(Folder());
    EXPECT_EQ(Paths(claimed), QStringList({newest, middle, old}));
    for (const RecoveryCopy& c : claimed) EXPECT_TRUE(c.Locked());
    // Another editor starting meanwhile finds none of them stale.
    EXPECT_TRUE(ClaimStaleCopies(Folder()).empty());
    const auto back = claimed[0].Read();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->TgtFile, "newest.ico");
    // Let go, they are stale again; the running editor's copy never is.
    claimed.clear();
    EXPECT_EQ(Paths(ClaimStaleCopies(Folder())), QStringList({newest, middle, old}));
    EXPECT_TRUE(running.Locked());
}

TEST_F(RecoveryStoreTest, LeftoversWithoutACopyAreRemoved) {
    const QString kept = LeftBehind(Canvas(), "kept.ico", now);
    // An editor that died before its first copy was complete: its lock and half a write.
    RecoveryCopy gone = RecoveryCopy::New(Folder());
    ASSERT_TRUE(gone.Write(Canvas(), kKey, "", ""));
    const QByteArray lock = ReadBytes(gone.LockPath());
    const QString stem = gone.FilePath();
    gone.Discard();
    WriteBytes(stem + ".lock", DeadOwner(lock));
    WriteBytes(stem + ".x1Y2z3", "half a write");
    WriteBytes(kept + ".q9W8e7", "half a later write of the kept copy");
    WriteBytes(dir.filePath("state/tsubu/notes.txt"), "not ours");

    EXPECT_EQ(Paths(ClaimStaleCopies(Folder())), QStringList({kept}));
    EXPECT_EQ(Files(), QStringList({QFileInfo(kept).fileName(), "notes.txt"}));
}

TEST_F(RecoveryStoreTest, ALockWhoseOwnerCannotBeReadIsStaleOnlyOnceItIsOld) {
    const QString copy = LeftBehind(Canvas(), "x.ico", now);
    WriteBytes(copy + ".lock", "");
    EXPECT_TRUE(ClaimStaleCopies(Folder()).empty()) << "it may be being written right now";
    SetTime(copy + ".lock", now.addSecs(-120));
    EXPECT_EQ(Paths(ClaimStaleCopies(Folder())), QStringList({copy}));
}

TEST_F(RecoveryStoreTest, AMissingFolderHasNoCopies) {
    EXPECT_TRUE(ClaimStaleCopies(dir.filePath("nowhere")).empty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("nowhere")));
}

TEST_F(RecoveryStoreTest, ADamagedCopyIsRefusedWithItsName) {
    const QString copy = LeftBehind(Canvas(), "x.ico", now);
    WriteBytes(copy, "tsubu recovery 1\nfolder 3\n");
    std::vector<RecoveryCopy> claimed = ClaimStaleCopies(Folder());
    ASSERT_EQ(claimed.size(), 1u);
    QString why;
    EXPECT_FALSE(claimed[0].Read(&why));
    EXPECT_TRUE(why.startsWith(copy)) << why.toStdString();
}

}  // namespace
}  // namespace files
