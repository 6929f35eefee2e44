#include "files/saveicon.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QRandomGenerator>
#include <cerrno>

#include "files/failurereason.h"
#include "files/inplace.h"
#include "files/location.h"
#include "picture/icowriter.h"
#include "picture/refuse.h"

namespace files {

namespace {

// Saving through a symbolic link replaces the file it names, not the link; a link to nothing
// yet gives the name it points at.
QByteArray FollowLinks(QByteArray path) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat status;
        if (::lstat(path.constData(), &status) != 0 || !S_ISLNK(status.st_mode)) break;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(path.constData(), target, sizeof target);
        if (n <= 0 || std::size_t(n) == sizeof target) break;
        QByteArray next(target, n);
        if (!next.startsWith('/')) next.prepend(path.left(path.lastIndexOf('/') + 1));
        path = next;
    }
    return path;
}

// A file of its own beside target, made new (never an existing file or a link): "<target>.XXXXXX"
// with six random letters, as QSaveFile names its temporary files. An existing target's
// permissions are given to it later; until then only the user may read it.
int MakeTemporary(const QByteArray& target, bool replacing, QByteArray* name) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    int fd = -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = target + '.';
        for (int i = 0; i < 6; ++i)
            *name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
        fd = ::open(name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    replacing ? 0600 : 0666);
        if (fd >= 0 || errno != EEXIST) break;
    }
    return fd;
}

// Writes bytes to fd, then keeps them on the disk. 0, or the errno of what failed.
int WriteAndSync(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (n == 0) {
            return EIO;
        } else if (errno != EINTR) {
            return errno;  // a full disk or a size limit stops here, before the rename
        }
    }
    // A file system that cannot sync is no failure.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) return errno;
    return 0;
}

}  // namespace

bool SaveIcon(const QString& path, const QImage& image32, QRgb keyRgb, QString* error) {
    auto failBecause = [&](const QString& reason) {
        picture::Refuse(error, QStringLiteral("%1: %2").arg(DisplayName(path), reason));
        return false;
    };
    auto failWith = [&](int code) { return failBecause(JapaneseFailureReason(code)); };
    const QByteArray bytes = picture::EncodeIcon(image32, keyRgb);
    if (bytes.isEmpty()) {
        picture::Refuse(error, QStringLiteral("%1: the image is %2x%3 pixels, not 32x32")
                                   .arg(DisplayName(path))
                                   .arg(image32.width())
                                   .arg(image32.height()));
        return false;
    }
    // A FIFO would be replaced by a file, or waited on for ever when written in place.
    if (IsSpecialFile(path)) return failBecause(SpecialFileReason());
    const QByteArray target = FollowLinks(NativePath(path));
    struct stat old;
    const bool replacing = ::stat(target.constData(), &old) == 0;
    if (replacing && S_ISDIR(old.st_mode)) return failWith(EISDIR);
    // A file the user may not write is not replaced behind its back by one that may be.
    if (replacing && ::access(target.constData(), W_OK) != 0) return failWith(errno);
    QByteArray temporary;
    const int fd = MakeTemporary(target, replacing, &temporary);
    if (fd < 0) {
        const int code = errno;
        // The folder refused the new file: an icon that is there and writable is written in
        // place, its space reserved first, so that the old icon is never truncated.
        if (replacing) {
            QString reason;
            switch (WriteInPlace(path, bytes, &reason)) {
                case InPlace::Written:
                    return true;
                case InPlace::Failed:
                    return failBecause(JapaneseFailureReason(reason));
                case InPlace::NotOpened:
                    break;
            }
        }
        return failWith(code);
    }
    int code = 0;
    if (replacing && ::fchmod(fd, old.st_mode & 07777) != 0) code = errno;
    if (code == 0) code = WriteAndSync(fd, bytes);
    if (::close(fd) != 0 && code == 0) code = errno;
    // Only a complete file takes the icon's name: the old one stays until then.
    if (code == 0 && ::rename(temporary.constData(), target.constData()) != 0) code = errno;
    if (code == 0) return true;
    ::unlink(temporary.constData());
    return failWith(code);
}

}  // namespace files
