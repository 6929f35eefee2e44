#include "files/recovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "files/location.h"
#include "picture/ico.h"
#include "picture/icowriter.h"
#include "picture/refuse.h"

namespace files {

using picture::Refuse;

namespace {

const QByteArray kMagic = QByteArrayLiteral("tsubu recovery 1\n");
const QString kStemPrefix = QStringLiteral("copy-");
constexpr qsizetype kStemDigits = 16;  // hexadecimal, lower case
const QString kCopySuffix = QStringLiteral(".recovery");
const QString kLockSuffix = QStringLiteral(".lock");
// An unfinished write is the copy's name, a dot and six letters or digits (mkostemp's).
constexpr qsizetype kUnfinishedLetters = 6;
// A copy is a 4,286-byte icon and two names of at most PATH_MAX and NAME_MAX bytes; anything
// near this is not one of ours.
constexpr qint64 kMaxCopySize = 64 << 10;
// A lock file whose owner cannot be read (cut short while it was written, or damaged) is taken
// as stale once it is this old; younger, its editor may still be writing it.
constexpr qint64 kUnreadableLockAgeMs = 60 * 1000;

bool Fail(QString* error, const QString& reason) {
    Refuse(error, reason);
    return false;
}

// The fields of a copy, read front to back.
class Fields {
  public:
    explicit Fields(const QByteArray& bytes) : bytes_(bytes) {}

    bool Take(QByteArrayView expected) {
        if (!QByteArrayView(bytes_).sliced(at_).startsWith(expected)) return false;
        at_ += expected.size();
        return true;
    }
    // "<name> <n>\n" and the n bytes after it.
    std::optional<QByteArray> Field(QByteArrayView name) {
        if (!Take(name) || !Take(" ")) return std::nullopt;
        const qsizetype end = bytes_.indexOf('\n', at_);
        if (end < 0 || end == at_ || end - at_ > 9) return std::nullopt;
        qint64 n = 0;
        for (qsizetype i = at_; i < end; ++i) {
            if (bytes_[i] < '0' || bytes_[i] > '9') return std::nullopt;
            n = n * 10 + (bytes_[i] - '0');
        }
        at_ = end + 1;
        if (n > bytes_.size() - at_) return std::nullopt;
        QByteArray value = bytes_.mid(at_, n);
        at_ += n;
        return value;
    }
    bool AtEnd() const { return at_ == bytes_.size(); }

  private:
    const QByteArray& bytes_;
    qsizetype at_ = 0;
};

void AppendField(QByteArray& out, const char* name, const QByteArray& value) {
    out += name;
    out += ' ';
    out += QByteArray::number(value.size());
    out += '\n';
    out += value;
}

QString SystemText(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

// The kinds of file of ours, by the exact names the editor gives them.
enum class Ours { Not, Copy, Lock, Unfinished };

// Which of our files `name` is, and its stem; anything else, whatever it resembles, is not ours.
Ours Classify(QStringView name, QStringView* stem) {
    const qsizetype stemSize = kStemPrefix.size() + kStemDigits;
    if (!name.startsWith(kStemPrefix) || name.size() < stemSize + kCopySuffix.size())
        return Ours::Not;
    for (const QChar c : name.sliced(kStemPrefix.size(), kStemDigits)) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return Ours::Not;
    }
    if (name.sliced(stemSize, kCopySuffix.size()) != kCopySuffix) return Ours::Not;
    *stem = name.first(stemSize);
    const QStringView rest = name.sliced(stemSize + kCopySuffix.size());
    if (rest.isEmpty()) return Ours::Copy;
    if (rest == kLockSuffix) return Ours::Lock;
    if (rest.size() != 1 + kUnfinishedLetters || rest[0] != u'.') return Ours::Not;
    for (const QChar c : rest.sliced(1)) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return Ours::Not;
    }
    return Ours::Unfinished;
}

// What is at path, looked at without following a symbolic link or opening anything.
enum class Entry { Missing, File, Other };
Entry Look(const QString& path) {
    struct stat status;
    if (::lstat(Native(path).constData(), &status) != 0)
        return errno == ENOENT ? Entry::Missing : Entry::Other;
    return S_ISREG(status.st_mode) ? Entry::File : Entry::Other;
}

// A folder only this user can change: owned by the user and writable by neither the group nor
// others, as OpenSSH and gpg want theirs. A symbolic link is followed, so its target is tested.
bool PrivateFolder(const QString& folder, QString* error) {
    struct stat status;
    if (::stat(Native(folder).constData(), &status) != 0)
        return Fail(error, QStringLiteral("%1: %2").arg(folder, SystemText(errno)));
    if (!S_ISDIR(status.st_mode))
        return Fail(error, QStringLiteral("%1: not a folder").arg(folder));
    if (status.st_uid != ::geteuid())
        return Fail(error, QStringLiteral("%1: owned by another user").arg(folder));
    if (status.st_mode & (S_IWGRP | S_IWOTH))
        return Fail(error, QStringLiteral("%1: writable by other users").arg(folder));
    return true;
}

// The folder of copies, and the state folder it is in.
bool PrivateFolders(const QString& folder, QString* error) {
    return PrivateFolder(QFileInfo(folder).path(), error) && PrivateFolder(folder, error);
}

// Makes folder when it is missing, the user's alone (0700) whatever the umask, as the base
// directory rules ask of every folder made for the user's data. 0 when it is there, else errno.
int MakePrivateFolder(const QString& path) {
    const QByteArray native = Native(path);
    struct stat status;
    if (::stat(native.constData(), &status) == 0) return 0;
    if (::mkdir(native.constData(), 0700) != 0) return errno == EEXIST ? 0 : errno;
    // mkdir's mode goes through the umask, which may take even the user's own bits.
    return ::chmod(native.constData(), 0700) == 0 ? 0 : errno;
}

// Makes what is missing of folder, every folder made private to the user: those above the
// state folder too, which an editor run with umask 0 would otherwise leave open to all.
bool MakeFolders(const QString& folder, QString* error) {
    QString path;
    for (const QString& part : folder.split(u'/', Qt::SkipEmptyParts)) {
        path += u'/' + part;
        if (const int code = MakePrivateFolder(path))
            return Fail(error, QStringLiteral("%1: %2").arg(path, SystemText(code)));
    }
    return true;
}

// Why a file cannot be made in folder, when the system did not say (QLockFile keeps errno to
// itself): a read-only or full file system, or the folder's own permissions. 0 when none of
// these is the cause.
int WhyNoNewFile(const QString& folder) {
    const QByteArray native = Native(folder);
    struct statvfs fs;
    if (::statvfs(native.constData(), &fs) == 0) {
        if (fs.f_flag & ST_RDONLY) return EROFS;
        // Root may use the blocks kept back for it.
        const auto blocks = ::geteuid() == 0 ? fs.f_bfree : fs.f_bavail;
        if (blocks == 0 || (fs.f_files > 0 && fs.f_favail == 0)) return ENOSPC;
    }
    return ::access(native.constData(), W_OK | X_OK) == 0 ? 0 : errno;
}

// Where a folder is written without "." or ".." parts and without empty ones: ".." is taken
// back by the words alone, as QDir::cleanPath does, and never above the root.
QString NormalisedFolder(const QString& folder) {
    if (!folder.startsWith(u'/')) return folder;
    QStringList parts;
    for (const QString& part : folder.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u".") continue;
        if (part == u"..") {
            if (!parts.isEmpty()) parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    return u'/' + parts.join(u'/');
}

// The names of a document, as a copy holds them (their bytes, NativePath): an absolute folder,
// normalised, and a single file name in it, within the system's limits; both empty for no
// document. A folder with "." or ".." in it is not one this editor writes: it could stand for
// any folder at all.
bool FolderName(const QByteArray& bytes) {
    if (bytes.isEmpty()) return true;
    if (!bytes.startsWith('/') || bytes.size() >= PATH_MAX || bytes.contains('\0')) return false;
    const QString folder = PathFromNative(bytes);
    return NormalisedFolder(folder) == folder;
}

bool FileName(const QByteArray& bytes) {
    if (bytes.isEmpty()) return true;
    if (bytes.size() > NAME_MAX || bytes == "." || bytes == "..") return false;
    const QString name = PathFromNative(bytes);
    return std::none_of(name.begin(), name.end(),
                        [](QChar c) { return c == u'/' || c.category() == QChar::Other_Control; });
}

QString RandomStem() {
    return QStringLiteral("copy-%1").arg(QRandomGenerator::system()->generate64(), 16, 16,
                                         QLatin1Char('0'));
}

}  // namespace

QString RecoveryFolder() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // XDG's rule: a relative XDG_STATE_HOME is ignored, as if it were unset.
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/tsubu");
}

QByteArray EncodeRecovery(const QImage& canvas, QRgb keyRgb, const QString& TgtPath,
                          const QString& TgtFile) {
    const QByteArray icon = picture::EncodeIcon(canvas, keyRgb);
    if (icon.isEmpty()) return {};
    QByteArray out = kMagic;
    AppendField(out, "folder", NativePath(NormalisedFolder(TgtPath)));
    out += '\n';
    AppendField(out, "file", NativePath(TgtFile));
    out += '\n';
    AppendField(out, "icon", icon);
    return out;
}

std::optional<RecoveredDrawing> DecodeRecovery(const QByteArray& bytes, QString* error) {
    Fields f(bytes);
    if (!f.Take(kMagic)) return Refuse(error, QStringLiteral("not a recovery copy"));
    const std::optional<QByteArray> folder = f.Field("folder");
    if (!folder || !f.Take("\n")) return Refuse(error, QStringLiteral("damaged folder name"));
    if (!FolderName(*folder)) return Refuse(error, QStringLiteral("not a folder's name"));
    const std::optional<QByteArray> file = f.Field("file");
    if (!file || !f.Take("\n")) return Refuse(error, QStringLiteral("damaged file name"));
    if (!FileName(*file)) return Refuse(error, QStringLiteral("not a file's name"));
    const std::optional<QByteArray> icon = f.Field("icon");
    if (!icon || !f.AtEnd()) return Refuse(error, QStringLiteral("damaged or cut-off picture"));
    QString why;
    std::optional<QImage> canvas = picture::ReadIcon(*icon, &why);
    if (!canvas) return Refuse(error, QStringLiteral("picture: ") + why);
    if (canvas->size() != QSize(32, 32))
        return Refuse(error, QStringLiteral("the picture is not 32x32"));
    return RecoveredDrawing{PathFromNative(*folder), PathFromNative(*file),
                            canvas->convertToFormat(QImage::Format_ARGB32)};
}

RecoveryCopy::RecoveryCopy(QString folder, QString stem)
    : folder_(std::move(folder)), stem_(std::move(stem)) {}

RecoveryCopy RecoveryCopy::New(const QString& folder) {
    return RecoveryCopy(folder, RandomStem());
}

RecoveryCopy::RecoveryCopy(RecoveryCopy&&) noexcept = default;
RecoveryCopy& RecoveryCopy::operator=(RecoveryCopy&& other) noexcept {
    if (this != &other) {
        Release();
        folder_ = std::move(other.folder_);
        stem_ = std::move(other.stem_);
        lock_ = std::move(other.lock_);
        unfinished_ = std::move(other.unfinished_);
    }
    return *this;
}

RecoveryCopy::~RecoveryCopy() {
    Release();
}

QString RecoveryCopy::FilePath() const {
    return folder_ + u'/' + stem_ + kCopySuffix;
}

QString RecoveryCopy::LockPath() const {
    return FilePath() + kLockSuffix;
}

bool RecoveryCopy::Locked() const {
    return lock_ && lock_->isLocked();
}

// Held only by a running editor: its owner's process is checked, never the lock's age (an
// editor may run for days), except for a lock whose owner cannot be read at all.
// A lock that is no regular file (a FIFO, on which reading it would wait for good; a symbolic
// link) is none of ours: its copy is left alone.
bool RecoveryCopy::Lock() {
    if (Locked()) return true;
    if (Look(LockPath()) == Entry::Other) return false;
    lock_ = std::make_unique<QLockFile>(LockPath());
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) return KeepLockPrivate();
    qint64 pid = 0;
    QString host, app;
    const QFileInfo info(LockPath());
    if (lock_->error() == QLockFile::LockFailedError && info.exists() &&
        !lock_->getLockInfo(&pid, &host, &app) &&
        info.lastModified().msecsTo(QDateTime::currentDateTime()) > kUnreadableLockAgeMs &&
        lock_->removeStaleLockFile() && lock_->tryLock(0)) {
        return KeepLockPrivate();
    }
    lock_.reset();
    return false;
}

// QLockFile makes its file readable by all (as the umask allows); the user's alone, as the copy.
bool RecoveryCopy::KeepLockPrivate() {
    const int fd =
        ::open(Native(LockPath()).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat status;
    const bool done = fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                      ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    if (fd >= 0) ::close(fd);
    if (!done) Release();
    return done;
}

// The new bytes go to a file of their own, made new (mkostemp: 0600, never an existing file or a
// link), which then takes the copy's name: whatever is at that name is replaced, never written
// through.
bool RecoveryCopy::Write(const QImage& canvas, QRgb keyRgb, const QString& TgtPath,
                         const QString& TgtFile, QString* error) {
    const QByteArray bytes = EncodeRecovery(canvas, keyRgb, TgtPath, TgtFile);
    if (bytes.isEmpty()) return Fail(error, QStringLiteral("the canvas is not 32x32"));
    if (!QFileInfo::exists(folder_) && !MakeFolders(folder_, error)) return false;
    if (!PrivateFolders(folder_, error)) return false;
    if (!Lock()) {
        const int code = WhyNoNewFile(folder_);  // 0: another editor holds it
        return Fail(error, QStringLiteral("%1: %2").arg(
                               LockPath(),
                               code ? SystemText(code) : QStringLiteral("cannot take the lock")));
    }
    QByteArray temporary = Native(FilePath()) + '.' + QByteArray(kUnfinishedLetters, 'X');
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return Fail(error, QStringLiteral("%1: %2").arg(FilePath(), SystemText(errno)));
    qint64 done = 0;
    int code = 0;
    while (done < bytes.size() && code == 0) {
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (n == 0)
            code = EIO;
        else if (errno != EINTR)
            code = errno;
    }
    // Kept on the disk before it takes the copy's place; a file system that cannot sync is no
    // failure.
    if (code == 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) code = errno;
    if (::close(fd) != 0 && code == 0) code = errno;
    if (code == 0 && ::rename(temporary.constData(), Native(FilePath()).constData()) != 0)
        code = errno;
    if (code == 0) return true;
    ::unlink(temporary.constData());
    return Fail(error, QStringLiteral("%1: %2").arg(FilePath(), SystemText(code)));
}

// Opened without following a link and without waiting (a FIFO at the copy's name would wait for
// a writer for good); only a regular file is read.
std::optional<RecoveredDrawing> RecoveryCopy::Read(QString* error) const {
    const auto failed = [&](const QString& why) {
        return Refuse(error, QStringLiteral("%1: %2").arg(FilePath(), why));
    };
    const int fd = ::open(Native(FilePath()).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return failed(SystemText(errno));
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failed(file.errorString());
    }
    struct stat status;
    if (::fstat(fd, &status) != 0) return failed(SystemText(errno));
    if (!S_ISREG(status.st_mode)) return failed(QStringLiteral("not a regular file"));
    if (status.st_size > kMaxCopySize)
        return failed(QStringLiteral("too large for a recovery copy"));
    const QByteArray bytes = file.read(kMaxCopySize + 1);
    if (file.error() != QFileDevice::NoError) return failed(file.errorString());
    if (bytes.size() > kMaxCopySize) return failed(QStringLiteral("too large for a recovery copy"));
    QString why;
    std::optional<RecoveredDrawing> drawing = DecodeRecovery(bytes, &why);
    if (!drawing) return failed(why);
    return drawing;
}

void RecoveryCopy::Discard() {
    QFile::remove(FilePath());
    RemoveUnfinishedWrites();
    Release();
}

// A write cut short (its editor killed) leaves its file behind. Those of a claimed copy were
// found when the folder was listed; of any other, the folder is listed now.
void RecoveryCopy::RemoveUnfinishedWrites() {
    if (!unfinished_) {
        unfinished_.emplace();
        const QStringList names =
            QDir(folder_).entryList({stem_ + kCopySuffix + QStringLiteral(".*")},
                                    QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& name : names) {
            QStringView stem;
            if (Classify(name, &stem) == Ours::Unfinished && stem == stem_)
                unfinished_->append(name);
        }
    }
    for (const QString& name : *unfinished_) {
        const QString path = folder_ + u'/' + name;
        if (Look(path) == Entry::File) QFile::remove(path);
    }
    unfinished_->clear();
}

void RecoveryCopy::Release() {
    if (lock_) lock_->unlock();
    lock_.reset();
}

// The folder is listed once, whatever the number of copies in it; every name is looked at
// without opening it.
std::vector<RecoveryCopy> ClaimStaleCopies(const QString& folder, QString* error) {
    if (!QFileInfo::exists(folder)) return {};
    if (!PrivateFolders(folder, error)) return {};
    struct Stem {
        std::optional<QDateTime> written;  // the copy's, when it is there
        bool foreign = false;              // a file of that name is no regular file
        QStringList unfinished;
    };
    std::map<QString, Stem> stems;
    DIR* dir = ::opendir(Native(folder).constData());
    if (!dir) {
        Refuse(error, QStringLiteral("%1: %2").arg(folder, SystemText(errno)));
        return {};
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        QStringView stemView;
        const Ours kind = Classify(name, &stemView);
        if (kind == Ours::Not) continue;
        Stem& stem = stems[stemView.toString()];
        struct stat status;
        if (::fstatat(::dirfd(dir), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(status.st_mode)) {
            stem.foreign = true;
            continue;
        }
        if (kind == Ours::Copy) {
            stem.written = QDateTime::fromMSecsSinceEpoch(qint64(status.st_mtim.tv_sec) * 1000 +
                                                          status.st_mtim.tv_nsec / 1000000);
        } else if (kind == Ours::Unfinished) {
            stem.unfinished.append(name);
        }
    }
    ::closedir(dir);

    struct Claimed {
        RecoveryCopy copy;
        QDateTime written;
    };
    std::vector<Claimed> claimed;
    for (auto& [name, stem] : stems) {
        if (stem.foreign) continue;  // left alone, with everything of its stem
        RecoveryCopy copy(folder, name);
        copy.unfinished_ = std::move(stem.unfinished);
        if (!copy.Lock()) continue;  // its editor runs, or another one is offering it
        if (!stem.written) {
            copy.Discard();  // an editor that ended before its first complete copy
            continue;
        }
        copy.RemoveUnfinishedWrites();
        claimed.push_back({std::move(copy), *stem.written});
    }
    // Newest first; the map gave them in name order, which settles equal times.
    std::stable_sort(claimed.begin(), claimed.end(),
                     [](const Claimed& a, const Claimed& b) { return a.written > b.written; });
    std::vector<RecoveryCopy> copies;
    for (Claimed& c : claimed) copies.push_back(std::move(c.copy));
    return copies;
}

}  // namespace files
