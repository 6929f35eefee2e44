#include "files/recovery.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <algorithm>
#include <map>

#include "files/icoreader.h"
#include "files/icowriter.h"
#include "files/refuse.h"

namespace files {

namespace {

const QByteArray kMagic = QByteArrayLiteral("tsubu recovery 1\n");
const QString kCopySuffix = QStringLiteral(".recovery");
const QString kLockSuffix = QStringLiteral(".lock");
// A copy is a 4,286-byte icon and two names; anything near this is not one of ours.
constexpr qint64 kMaxCopySize = 1 << 20;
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
    const QByteArray icon = EncodeIcon(canvas, keyRgb);
    if (icon.isEmpty()) return {};
    QByteArray out = kMagic;
    AppendField(out, "folder", TgtPath.toUtf8());
    out += '\n';
    AppendField(out, "file", TgtFile.toUtf8());
    out += '\n';
    AppendField(out, "icon", icon);
    return out;
}

std::optional<RecoveredDrawing> DecodeRecovery(const QByteArray& bytes, QString* error) {
    Fields f(bytes);
    if (!f.Take(kMagic)) return Refuse(error, QStringLiteral("not a recovery copy"));
    const std::optional<QByteArray> folder = f.Field("folder");
    if (!folder || !f.Take("\n")) return Refuse(error, QStringLiteral("damaged folder name"));
    const std::optional<QByteArray> file = f.Field("file");
    if (!file || !f.Take("\n")) return Refuse(error, QStringLiteral("damaged file name"));
    const std::optional<QByteArray> icon = f.Field("icon");
    if (!icon || !f.AtEnd()) return Refuse(error, QStringLiteral("damaged or cut-off picture"));
    QString why;
    std::optional<QImage> canvas = ReadIcon(*icon, &why);
    if (!canvas) return Refuse(error, QStringLiteral("picture: ") + why);
    if (canvas->size() != QSize(32, 32))
        return Refuse(error, QStringLiteral("the picture is not 32x32"));
    return RecoveredDrawing{QString::fromUtf8(*folder), QString::fromUtf8(*file),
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
bool RecoveryCopy::Lock() {
    if (Locked()) return true;
    lock_ = std::make_unique<QLockFile>(LockPath());
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) return true;
    qint64 pid = 0;
    QString host, app;
    const QFileInfo info(LockPath());
    if (lock_->error() == QLockFile::LockFailedError && info.exists() &&
        !lock_->getLockInfo(&pid, &host, &app) &&
        info.lastModified().msecsTo(QDateTime::currentDateTime()) > kUnreadableLockAgeMs &&
        lock_->removeStaleLockFile() && lock_->tryLock(0)) {
        return true;
    }
    lock_.reset();
    return false;
}

bool RecoveryCopy::Write(const QImage& canvas, QRgb keyRgb, const QString& TgtPath,
                         const QString& TgtFile, QString* error) {
    const QByteArray bytes = EncodeRecovery(canvas, keyRgb, TgtPath, TgtFile);
    if (bytes.isEmpty()) return Fail(error, QStringLiteral("the canvas is not 32x32"));
    if (!QFileInfo::exists(folder_)) {
        if (!QDir().mkpath(folder_))
            return Fail(error, QStringLiteral("%1: cannot make the folder").arg(folder_));
        QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    if (!Lock()) return Fail(error, QStringLiteral("%1: cannot take the lock").arg(LockPath()));
    QSaveFile file(FilePath());
    auto failed = [&] {
        const QString reason = QStringLiteral("%1: %2").arg(FilePath(), file.errorString());
        file.cancelWriting();
        return Fail(error, reason);
    };
    // Unbuffered, so that a full disk shows at write() and not in a final flush that Qt 6.4's
    // commit() does not check.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return failed();
    if (!WriteAll(file, bytes) || !file.flush() || file.error() != QFileDevice::NoError)
        return failed();
    if (!file.commit())
        return Fail(error, QStringLiteral("%1: %2").arg(FilePath(), file.errorString()));
    return true;
}

std::optional<RecoveredDrawing> RecoveryCopy::Read(QString* error) const {
    QFile file(FilePath());
    if (!file.open(QIODevice::ReadOnly))
        return Refuse(error, QStringLiteral("%1: %2").arg(FilePath(), file.errorString()));
    const QByteArray bytes = file.read(kMaxCopySize + 1);
    if (file.error() != QFileDevice::NoError)
        return Refuse(error, QStringLiteral("%1: %2").arg(FilePath(), file.errorString()));
    if (bytes.size() > kMaxCopySize)
        return Refuse(error, QStringLiteral("%1: too large for a recovery copy").arg(FilePath()));
    QString why;
    std::optional<RecoveredDrawing> drawing = DecodeRecovery(bytes, &why);
    if (!drawing) return Refuse(error, QStringLiteral("%1: %2").arg(FilePath(), why));
    return drawing;
}

void RecoveryCopy::Discard() {
    QFile::remove(FilePath());
    RemoveUnfinishedWrites();
    Release();
}

// QSaveFile's temporary files are the copy's name with a suffix; one of a write that was cut
// short stays behind.
void RecoveryCopy::RemoveUnfinishedWrites() {
    const QDir dir(folder_);
    const QStringList leftovers =
        dir.entryList({stem_ + kCopySuffix + QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    for (const QString& name : leftovers) {
        if (name != stem_ + kCopySuffix + kLockSuffix) QFile::remove(dir.filePath(name));
    }
}

void RecoveryCopy::Release() {
    if (lock_) lock_->unlock();
    lock_.reset();
}

std::vector<RecoveryCopy> ClaimStaleCopies(const QString& folder) {
    const QDir dir(folder);
    if (!dir.exists()) return {};
    // Every stem with a file of ours, and the time its copy was written if it has one.
    std::map<QString, std::optional<QDateTime>> stems;
    const QFileInfoList entries =
        dir.entryInfoList({QStringLiteral("*") + kCopySuffix + u'*'}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        const qsizetype suffix = name.indexOf(kCopySuffix);
        if (suffix <= 0) continue;
        std::optional<QDateTime>& written = stems[name.left(suffix)];
        if (suffix + kCopySuffix.size() == name.size()) written = entry.lastModified();
    }
    struct Claimed {
        RecoveryCopy copy;
        QDateTime written;
    };
    std::vector<Claimed> claimed;
    for (const auto& [stem, written] : stems) {
        RecoveryCopy copy(folder, stem);
        if (!copy.Lock()) continue;  // its editor runs, or another one is offering it
        if (!written) {
            copy.Discard();  // an editor that ended before its first complete copy
            continue;
        }
        copy.RemoveUnfinishedWrites();
        claimed.push_back({std::move(copy), *written});
    }
    // Newest first; the map gave them in name order, which settles equal times.
    std::stable_sort(claimed.begin(), claimed.end(),
                     [](const Claimed& a, const Claimed& b) { return a.written > b.written; });
    std::vector<RecoveryCopy> copies;
    for (Claimed& c : claimed) copies.push_back(std::move(c.copy));
    return copies;
}

}  // namespace files
