#include "files/inplace.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

namespace files {

namespace {

QString SystemText(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

// The file descriptor, closed on every way out; Close() reports what closing found.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int Get() const { return fd_; }
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

}  // namespace

InPlace WriteInPlace(const QString& path, const QByteArray& bytes, QString* reason) {
    const auto fail = [&](const QString& why) {
        if (reason) *reason = why;
        return InPlace::Failed;
    };
    // Without O_TRUNC, and without waiting: a FIFO that took the file's place is refused below.
    Descriptor file(
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.Get() < 0) {
        if (reason) *reason = SystemText(errno);
        return InPlace::NotOpened;
    }
    struct stat status;
    if (::fstat(file.Get(), &status) != 0) return fail(SystemText(errno));
    if (!S_ISREG(status.st_mode)) return fail(SpecialFileReason());

    const off_t size = off_t(bytes.size());
    // A size limit stops a write at the limit, over the old bytes before it; the kernel does not
    // check it when space is reserved inside the old length.
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        rlim_t(size) > limit.rlim_cur) {
        return fail(SystemText(EFBIG));
    }
    int code = 0;
    do {
        code = ::posix_fallocate(file.Get(), 0, size);
    } while (code == EINTR);
    if (code != 0) return fail(SystemText(code));

    off_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(file.Get(), bytes.constData() + done, size_t(size - done), done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(SystemText(n < 0 ? errno : EIO));
        done += n;
    }
    if (::ftruncate(file.Get(), size) != 0) return fail(SystemText(errno));
    if (::fsync(file.Get()) != 0) return fail(SystemText(errno));
    if (!file.Close()) return fail(SystemText(errno));
    return InPlace::Written;
}

bool IsSpecialFile(const QString& path) {
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return false;
    return !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

QString SpecialFileReason() {
    return QStringLiteral("同じ名前の特殊なファイルがあります。");
}

}  // namespace files
