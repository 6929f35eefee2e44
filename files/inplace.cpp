#include "files/inplace.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/location.h"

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
    void Replace(int fd) {
        ::close(fd_);
        fd_ = fd;
    }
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
    const QByteArray name = NativePath(path);
    constexpr int kFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    Descriptor file(::open(name.constData(), O_WRONLY | kFlags));
    if (file.Get() < 0) {
        if (reason) *reason = SystemText(errno);
        return InPlace::NotOpened;
    }
    struct stat status;
    if (::fstat(file.Get(), &status) != 0) return fail(SystemText(errno));
    if (!S_ISREG(status.st_mode)) return fail(SpecialFileReason());
    // Read and write where the user may read it: where the file system cannot reserve space
    // itself (ext2, NFSv3), the C library reserves it by reading each block and writing those
    // that read as zero, which fails on a file opened write-only ("Bad file descriptor").
    const int both = ::open(name.constData(), O_RDWR | kFlags);
    struct stat again;
    if (both >= 0 && ::fstat(both, &again) == 0 && again.st_dev == status.st_dev &&
        again.st_ino == status.st_ino) {
        file.Replace(both);
    } else if (both >= 0) {
        ::close(both);
    }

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
    // Where nothing can reserve the space (EBADF: the C library's way needs to read), the bytes
    // past the old end are written first: a full disk then fails before any old byte is
    // touched, and the old bytes are overwritten in blocks the file already has.
    const bool reserved = code == 0;
    if (!reserved && code != EOPNOTSUPP && code != ENOSYS && code != EBADF) {
        // The C library's way lengthens the file as it goes: the old length back.
        [[maybe_unused]] const int cut = ::ftruncate(file.Get(), status.st_size);
        return fail(SystemText(code));
    }
    const off_t old = reserved ? size : std::min(off_t(status.st_size), size);
    const auto writeRange = [&](off_t from, off_t to) {
        off_t done = from;
        while (done < to) {
            const ssize_t n =
                ::pwrite(file.Get(), bytes.constData() + done, size_t(to - done), done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return n < 0 ? errno : EIO;
            done += n;
        }
        return 0;
    };
    if ((code = writeRange(old, size)) != 0) {
        // The old length back; should that fail too, the old bytes are all there still.
        [[maybe_unused]] const int cut = ::ftruncate(file.Get(), status.st_size);
        return fail(SystemText(code));
    }
    if ((code = writeRange(0, old)) != 0) return fail(SystemText(code));
    if (::ftruncate(file.Get(), size) != 0) return fail(SystemText(errno));
    if (::fsync(file.Get()) != 0) return fail(SystemText(errno));
    if (!file.Close()) return fail(SystemText(errno));
    return InPlace::Written;
}

bool IsSpecialFile(const QString& path) {
    struct stat status;
    if (::stat(NativePath(path).constData(), &status) != 0) return false;
    return !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

QString SpecialFileReason() {
    return QStringLiteral("同じ名前の特殊なファイルがあります。");
}

}  // namespace files
