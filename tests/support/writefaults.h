#pragma once

// Real write failures for tests: a small full file system (tmpfs, or ext2, which reserves no
// space itself) and a file-size limit.

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace testing_support {

// A small tmpfs mounted on a fresh temporary folder and unmounted again at the end. Mounting
// needs root (CI has it); Mount() says why when the system refuses.
class SmallTmpfs {
  public:
    SmallTmpfs() = default;
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;
    ~SmallTmpfs() {
        if (mounted_) ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }

    // Empty when mounted, else the reason it was not.
    QString Mount(int kilobytes) {
        if (!dir_.isValid()) return QStringLiteral("no temporary folder");
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0755";
        if (::mount("tsubu-test", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0,
                    options.constData()) != 0) {
            return QString::fromLocal8Bit(std::strerror(errno));
        }
        mounted_ = true;
        return {};
    }

    // Makes the mounted file system read-only; empty when done, else the reason it was not.
    QString MakeReadOnly() {
        if (::mount("tsubu-test", QFile::encodeName(dir_.path()).constData(), "tmpfs",
                    MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            return QString::fromLocal8Bit(std::strerror(errno));
        }
        return {};
    }

    QString Path(const QString& name) const { return dir_.filePath(name); }

    // Every file in the mounted folder, hidden ones (a left-over temporary file) included.
    QStringList Files() const {
        return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // Writes a filler file until the file system is full; true when the disk refused.
    bool Fill() const {
        const int fd = ::open(QFile::encodeName(Path(QStringLiteral("filler"))).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        const QByteArray chunk(4096, 'f');
        ssize_t n = 0;
        do {
            n = ::write(fd, chunk.constData(), size_t(chunk.size()));
        } while (n > 0);
        const bool full = n < 0 && errno == ENOSPC;
        ::close(fd);
        return full;
    }

  protected:
    QTemporaryDir dir_;
    bool mounted_ = false;
};

// A small ext2 file system, which reserves no space itself (no fallocate), so that the C library
// does it by writing: an image made by mkfs.ext2 and mounted through a loop device. Needs root,
// mkfs.ext2 and a loop device; Mount() says why when one is missing.
class SmallExt2 : public SmallTmpfs {
  public:
    QString Mount(int kilobytes) {
        if (!dir_.isValid() || !image_.isValid()) return QStringLiteral("no temporary folder");
        const QString image = image_.filePath(QStringLiteral("ext2.img"));
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(kilobytes) * 1024))
            return QStringLiteral("no image file");
        file.close();
        const auto run = [](const QString& program, const QStringList& args) {
            QProcess process;
            process.setProcessChannelMode(QProcess::MergedChannels);
            process.start(program, args);
            if (!process.waitForFinished(30000)) return program + QStringLiteral(": did not run");
            if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
                return QString();
            return program + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAll());
        };
        QString why = run(QStringLiteral("mkfs.ext2"), {"-q", "-F", image});
        if (why.isEmpty()) why = run(QStringLiteral("mount"), {"-o", "loop", image, dir_.path()});
        mounted_ = why.isEmpty();
        return why;
    }

  private:
    QTemporaryDir image_;
};

// Limits the size of files this process writes (RLIMIT_FSIZE) while it lives. The kernel's
// SIGXFSZ would end the process, so it is ignored meanwhile: a write past the limit then fails
// with EFBIG.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        active_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    bool Active() const { return active_; }

  private:
    rlimit old_{};
    void (*oldHandler_)(int) = SIG_DFL;
    bool active_ = false;
};

}  // namespace testing_support
