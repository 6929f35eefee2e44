#include "files/recovery.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>

#include "files/location.h"
#include "picture/icowriter.h"
#include "support/bytenames.h"
#include "support/filebytes.h"
#include "support/icofixture.h"
#include "support/writefaults.h"

QT_BEGIN_NAMESPACE
// Names in failures as text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace files {
namespace {

using picture::EncodeIcon;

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
        {"names that look like the header", "/tmp/folder 3\nfile 1", "icon 4 .bmp"},
        {"Japanese names", "/home/ユーザー/デスクトップ", "アイコン.jpg"},
        {"names that are not UTF-8", files::PathFromNative("/home/caf\xe9"),
         files::PathFromNative(testing_support::kByteNames[0].name)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage canvas = Canvas(3);
        QString why;
        const auto got = DecodeRecovery(EncodeRecovery(canvas, kKey, c.TgtPath, c.TgtFile), &why);
        ASSERT_TRUE(got) << why.toStdString();
        EXPECT_EQ(got->TgtPath, c.TgtPath);
        EXPECT_EQ(got->TgtFile, c.TgtFile);
        EXPECT_TRUE(picture_test::SamePixels(got->canvas, AsRecovered(canvas)));
    }
}

TEST(RecoveryFormat, RefusesEveryDamagedCopy) {
    const QByteArray good = EncodeRecovery(Canvas(), kKey, "/d", "f.ico");
    ASSERT_TRUE(DecodeRecovery(good));
    const QByteArray icon = EncodeIcon(Canvas(), kKey);
    // A 16x16 icon, well formed, where the canvas must be 32x32.
    const QByteArray smallIcon = picture_test::IconFile(
        {picture_test::BitmapEntry(picture_test::Solid(16, 16, qRgb(1, 2, 3)))});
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

// A folder given with "." or ".." parts (a relative path on the command line) is kept
// normalised, so that its copy is offered back.
TEST(RecoveryFormat, KeepsTheFolderNormalised) {
    const struct {
        const char* given;
        const char* kept;
    } cases[] = {
        {"/home/u/../v/./pics", "/home/v/pics"},
        {"/home//u/", "/home/u"},
        {"/../..", "/"},
        {"/", "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        const auto got = DecodeRecovery(EncodeRecovery(Canvas(), kKey, c.given, "a.ico"));
        ASSERT_TRUE(got);
        EXPECT_EQ(got->TgtPath, c.kept);
    }
}

// A forged or damaged copy must not make Save write outside the folder it names, or take a name
// no file can have.
TEST(RecoveryFormat, RefusesNamesThatAreNoNames) {
    struct Case {
        const char* what;
        QByteArray folder, file;
    };
    const QByteArray longest(NAME_MAX, 'n');
    const Case cases[] = {
        {"a file name with a folder in it", "/home/u", "sub/deep.ico"},
        {"a file name that climbs out", "/home/u", "../../escape.ico"},
        {"the parent folder as the file", "/home/u", ".."},
        {"the folder itself as the file", "/home/u", "."},
        {"a line break in the file name", "/home/u", "a\nb.ico"},
        {"a NUL in the file name", "/home/u", QByteArray("a\0b.ico", 7)},
        {"a tab in the file name", "/home/u", "a\tb.ico"},
        {"a C1 control in the file name", "/home/u",
         "a\xc2\x85"
         "b.ico"},
        {"a file name over the system's limit", "/home/u", longest + ".ico"},
        {"a relative folder", "home/u", "a.ico"},
        {"a NUL in the folder", QByteArray("/home\0/u", 8), "a.ico"},
        {"a folder over the system's limit", "/" + QByteArray(PATH_MAX, 'f'), "a.ico"},
        {"a name of 900,000 characters", "/home/u", QByteArray(900'000, 'x')},
        // A folder is kept normalised: one with "." or ".." in it could stand for any other.
        {"a folder that climbs out", "/tmp/x/../../etc", "a.ico"},
        {"a folder that climbs from the root", "/..", "a.ico"},
        {"a folder with a dot", "/home/./u", "a.ico"},
        {"a folder with an empty part", "/home//u", "a.ico"},
        {"a folder with a slash at its end", "/home/u/", "a.ico"},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = "tsubu recovery 1\n" + Field("folder", c.folder) + "\n" +
                                 Field("file", c.file) + "\n" +
                                 Field("icon", EncodeIcon(Canvas(), kKey));
        QString why;
        EXPECT_FALSE(DecodeRecovery(bytes, &why)) << c.what;
        EXPECT_FALSE(why.isEmpty()) << c.what;
    }
    // The longest names the system allows still are names.
    const QString folder = "/" + QString(PATH_MAX - 2, u'f');
    const QString file = QString::fromLatin1(longest);
    const auto got = DecodeRecovery(EncodeRecovery(Canvas(), kKey, folder, file));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->TgtPath, folder);
    EXPECT_EQ(got->TgtFile, file);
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
    EXPECT_TRUE(picture_test::SamePixels(back->canvas, AsRecovered(Canvas(2))));
}

// The folders made above the state folder are the user's alone whatever the umask, as the base
// directory rules ask; folders that were there are left as they are.
TEST_F(RecoveryStoreTest, EveryFolderMadeIsPrivateWhateverTheUmask) {
    for (const mode_t umask : {mode_t(0), mode_t(022), mode_t(0277)}) {
        SCOPED_TRACE(umask);
        const QString top = dir.filePath(QStringLiteral("umask%1").arg(umask, 0, 8));
        const QString folder = top + QStringLiteral("/.local/state/tsubu");
        const mode_t saved = ::umask(umask);
        RecoveryCopy copy = RecoveryCopy::New(folder);
        const bool written = copy.Write(Canvas(), kKey, "", "");
        ::umask(saved);
        ASSERT_TRUE(written);
        for (QString path = folder; path != dir.path(); path = QFileInfo(path).path()) {
            struct stat status;
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
            EXPECT_EQ(status.st_mode & 07777, 0700u) << path.toStdString();
        }
        copy.Discard();
    }
}

// A copy that cannot be made says why: a full disk or a read-only one, as the system names it.
TEST_F(RecoveryStoreTest, AFirstCopyThatCannotBeMadeNamesItsCause) {
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "full");
        testing_support::SmallTmpfs disk;
        QString why = disk.Mount(64);
        if (!why.isEmpty()) GTEST_SKIP() << "no small file system: " << why.toStdString();
        ASSERT_TRUE(QDir().mkpath(disk.Path("tsubu")));
        why = readOnly ? disk.MakeReadOnly()
                       : (disk.Fill() ? QString() : QStringLiteral("the disk did not fill"));
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        RecoveryCopy copy = RecoveryCopy::New(disk.Path("tsubu"));
        QString error;
        EXPECT_FALSE(copy.Write(Canvas(), kKey, "", "", &error));
        EXPECT_EQ(error, copy.LockPath() + QStringLiteral(": ") +
                             QString::fromLocal8Bit(std::strerror(readOnly ? EROFS : ENOSPC)));
    }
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

// What the folder holds, name by name, each with its kind and, for a file, its bytes: looked at
// without following a link or opening anything that is not a regular file.
std::map<QString, QByteArray> Contents(const QString& folder) {
    std::map<QString, QByteArray> found;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                      QDir::System | QDir::NoDotAndDotDot)) {
        const QString path = folder + u'/' + name;
        struct stat status;
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0) continue;
        if (S_ISREG(status.st_mode)) {
            found[name] = "file: " + ReadBytes(path);
        } else if (S_ISLNK(status.st_mode)) {
            found[name] = "link to " + QFile::encodeName(QFile::symLinkTarget(path));
        } else {
            found[name] = "mode " + QByteArray::number(status.st_mode, 8);
        }
    }
    return found;
}

bool MakeFifo(const QString& path) {
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

bool Link(const QString& target, const QString& path) {
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) ==
           0;
}

int Mode(const QString& path) {
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) return -1;
    return int(status.st_mode & 07777);
}

// Another user, to whom root gives a folder: the smoke tests' user when there is one, else
// nobody. Only root can give a file away.
std::optional<uid_t> AnotherUser() {
    if (::geteuid() != 0) return std::nullopt;
    for (const char* name : {"tsubu-test", "nobody"}) {
        if (const passwd* user = ::getpwnam(name)) return user->pw_uid;
    }
    return 65534;
}

// ClaimStaleCopies, given a few seconds: a claim that waits on one of the FIFOs is let go by
// opening them from here, and *waited says so.
std::vector<RecoveryCopy> ClaimWithoutWaiting(const QString& folder, const QStringList& fifos,
                                              bool* waited) {
    auto claim = std::async(std::launch::async, [&] { return ClaimStaleCopies(folder); });
    *waited = claim.wait_for(std::chrono::seconds(5)) != std::future_status::ready;
    while (claim.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        for (const QString& fifo : fifos) {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
    }
    return claim.get();
}

// A FIFO at a copy's or a lock's name waited for a writer for good, before the window showed
// and with the end-of-session signals unanswered. Anything at our names that is no regular file
// is left alone, with the rest of its stem, and the other copies are offered as ever.
TEST_F(RecoveryStoreTest, NothingAtOurNamesThatIsNoRegularFileIsWaitedOnOrTouched) {
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString fifo = elsewhere + QStringLiteral("/fifo");
    ASSERT_TRUE(MakeFifo(fifo));
    const QString outside = elsewhere + QStringLiteral("/outside.recovery");
    struct Case {
        const char* what;
        bool lock;  // at the lock's name, else at the copy's
        std::function<bool(const QString& path)> plant;
    };
    const Case cases[] = {
        {"a FIFO at a copy's name", false, MakeFifo},
        {"a FIFO at a lock's name", true, MakeFifo},
        {"a link to a FIFO at a copy's name", false,
         [&](const QString& p) { return Link(fifo, p); }},
        {"a link to a FIFO at a lock's name", true,
         [&](const QString& p) { return Link(fifo, p); }},
        {"a folder at a copy's name", false, [](const QString& p) { return QDir().mkdir(p); }},
        {"a link to a copy elsewhere", false, [&](const QString& p) { return Link(outside, p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir(Folder()).removeRecursively());
        const QString good = LeftBehind(Canvas(1), "good.ico", now.addSecs(-60));
        const QString planted = LeftBehind(Canvas(2), "planted.ico", now);
        const QString path = c.lock ? planted + ".lock" : planted;
        QFile::remove(outside);
        ASSERT_TRUE(QFile::copy(planted, outside));
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(c.plant(path));
        std::map<QString, QByteArray> before = Contents(Folder());
        before.erase(QFileInfo(good).fileName() + ".lock");  // taken and let go by the claim

        bool waited = false;
        std::vector<RecoveryCopy> claimed = ClaimWithoutWaiting(Folder(), {fifo, path}, &waited);
        EXPECT_FALSE(waited) << "the claim waited on a FIFO";
        EXPECT_EQ(Paths(claimed), QStringList({good}));
        claimed.clear();
        EXPECT_EQ(Contents(Folder()), before) << "only the good copy's lock came and went";
    }
}

// A state folder another user may write to (or owns) would let that user forge copies, or turn
// one into a link through which the next write replaces a file of ours: no copy is read or
// written there. A link is followed only to a folder that passes as well.
TEST_F(RecoveryStoreTest, OnlyAFolderOfTheUsersOwnHoldsCopies) {
    const std::optional<uid_t> other = AnotherUser();
    const QString real = dir.filePath(QStringLiteral("real/tsubu"));
    const QString linked = dir.filePath(QStringLiteral("linked/tsubu"));
    const auto chown = [](const QString& path, uid_t uid) {
        return ::chown(QFile::encodeName(path).constData(), uid, gid_t(-1)) == 0;
    };
    const auto chmod = [](const QString& path, mode_t mode) {
        return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
    };
    struct Case {
        const char* what;
        bool needsAnotherUser;
        bool refused;
        bool throughLink;  // the editor is given `linked`, a link to `real`
        std::function<bool()> change;
    };
    const Case cases[] = {
        {"the user's own folder", false, false, false, [] { return true; }},
        {"a link to a folder of the user's own", false, false, true, [] { return true; }},
        {"a folder the group may write to", false, true, false, [&] { return chmod(real, 0770); }},
        {"a folder anyone may write to", false, true, false, [&] { return chmod(real, 0777); }},
        {"a state folder anyone may write to", false, true, false,
         [&] { return chmod(QFileInfo(real).path(), 01777); }},
        {"a link to a folder anyone may write to", false, true, true,
         [&] { return chmod(real, 0777); }},
        {"another user's folder", true, true, false, [&] { return chown(real, *other); }},
        {"another user's state folder", true, true, false,
         [&] { return chown(QFileInfo(real).path(), *other); }},
        {"a link to another user's folder", true, true, true, [&] { return chown(real, *other); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsAnotherUser && !other) {
            ADD_FAILURE() << "not run: only root can give a folder to another user";
            continue;
        }
        ASSERT_TRUE(QDir(dir.filePath("real")).removeRecursively());
        ASSERT_TRUE(QDir(dir.filePath("linked")).removeRecursively());
        RecoveryCopy gone = RecoveryCopy::New(real);
        ASSERT_TRUE(gone.Write(Canvas(1), kKey, "/p", "gone.ico"));
        gone.Release();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(linked).path()));
        ASSERT_TRUE(Link(real, linked));
        ASSERT_TRUE(c.change());
        const QString folder = c.throughLink ? linked : real;
        const std::map<QString, QByteArray> before = Contents(real);

        QString why;
        std::vector<RecoveryCopy> claimed = ClaimStaleCopies(folder, &why);
        RecoveryCopy mine = RecoveryCopy::New(folder);
        QString writeWhy;
        const bool written = mine.Write(Canvas(2), kKey, "/p", "mine.ico", &writeWhy);
        if (c.refused) {
            EXPECT_TRUE(claimed.empty());
            EXPECT_FALSE(why.isEmpty());
            EXPECT_FALSE(written);
            EXPECT_EQ(writeWhy, why) << "the same reason, told once";
            EXPECT_EQ(Contents(real), before);
        } else {
            EXPECT_EQ(claimed.size(), 1u) << why.toStdString();
            EXPECT_TRUE(written) << writeWhy.toStdString();
        }
        // Let the temporary folder be removed.
        chown(real, ::geteuid());
        chown(QFileInfo(real).path(), ::geteuid());
    }
}

// Copies and locks were readable by anyone (0644), and a copy that had become a link was
// written through: the next write replaced the file it pointed to.
TEST_F(RecoveryStoreTest, ACopyIsTheUsersAloneAndReplacedNeverWrittenThrough) {
    RecoveryCopy copy = RecoveryCopy::New(Folder());
    ASSERT_TRUE(copy.Write(Canvas(1), kKey, "/a", "one.ico"));
    EXPECT_EQ(Mode(copy.FilePath()), 0600);
    EXPECT_EQ(Mode(copy.LockPath()), 0600);
    const QString precious = dir.filePath(QStringLiteral("precious.txt"));
    const QString missing = dir.filePath(QStringLiteral("missing.txt"));
    struct Case {
        const char* what;
        std::function<bool()> plant;
    };
    const Case cases[] = {
        {"a link to a file of the user's",
         [&] { return QFile::remove(copy.FilePath()) && Link(precious, copy.FilePath()); }},
        {"a link to a file not there yet",
         [&] { return QFile::remove(copy.FilePath()) && Link(missing, copy.FilePath()); }},
        {"a second name of a file of the user's",
         [&] {
             return QFile::remove(copy.FilePath()) &&
                    ::link(QFile::encodeName(precious).constData(),
                           QFile::encodeName(copy.FilePath()).constData()) == 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(precious, "a thesis");
        ASSERT_TRUE(c.plant());
        ASSERT_TRUE(copy.Write(Canvas(2), kKey, "/b", "two.ico"));
        EXPECT_EQ(ReadBytes(precious), "a thesis");
        EXPECT_FALSE(QFileInfo::exists(missing));
        EXPECT_EQ(Mode(copy.FilePath()), 0600) << "a regular file of its own";
        EXPECT_EQ(ReadBytes(copy.FilePath()), EncodeRecovery(Canvas(2), kKey, "/b", "two.ico"));
    }
}

// Start-up deleted any "*.recovery*" in the folder, which may be a link to the user's documents:
// only the names the editor makes are its own.
TEST_F(RecoveryStoreTest, OnlyTheNamesTheEditorMakesAreTouched) {
    const QString documents = dir.filePath(QStringLiteral("Documents"));
    ASSERT_TRUE(QDir().mkpath(documents));
    const QString stem = QStringLiteral("copy-0123456789abcdef");
    const QStringList notOurs = {
        "thesis.recovery.odt",
        "2024.recovery.tar.gz",
        "x.recovery",
        "x.recovery.lock",
        "copy-0123456789ABCDEF.recovery",
        "copy-0123456789abcde.recovery",
        "copy-0123456789abcdef0.recovery",
        "copy-0123456789abcdeg.recovery.lock",
        stem + ".recovery.lock.bak",
        stem + ".recovery.old",
        stem + ".recovery.1234567",
        stem + ".recovery.12345-",
        stem + ".recoveryx",
        "." + stem + ".recovery",
    };
    for (const QString& name : notOurs) WriteBytes(documents + u'/' + name, "a document");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("state")));
    ASSERT_TRUE(Link(documents, Folder()));
    const std::map<QString, QByteArray> before = Contents(documents);
    // Ours, as an editor that is gone leaves them, among the documents.
    const QString kept = LeftBehind(Canvas(), "kept.ico", now);
    WriteBytes(kept + ".aB3dE6", "an unfinished write");

    EXPECT_EQ(Paths(ClaimStaleCopies(Folder())), QStringList({kept}));
    std::map<QString, QByteArray> after = Contents(documents);
    EXPECT_EQ(after.erase(QFileInfo(kept).fileName()), 1u);
    EXPECT_EQ(after, before) << "nothing else taken or deleted";
}

}  // namespace
}  // namespace files
