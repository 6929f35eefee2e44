/*
 * Keeps at most one pending read-ahead in a function-local static. StartReadAhead opens the file,
 * records its identity and starts decoding it. TakeReadAhead empties that slot on every call, and
 * returns the job only when the names match and a fresh stat still gives the same identity.
 */
#include "files/readahead.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "files/loadimage.h"
#include "files/location.h"

namespace files {

namespace {

// Which file a path names, and the state it was in.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{};

    bool operator==(const Identity& o) const {
        return device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

Identity IdentityOf(const struct stat& s) {
    return {s.st_dev, s.st_ino, s.st_size, s.st_mtim};
}

struct ReadAhead {
    QString TgtPath, TgtFile;
    Identity identity;
    std::unique_ptr<decoder::Job> job;
};

ReadAhead& Pending() {
    static ReadAhead pending;
    return pending;
}

}  // namespace

void StartReadAhead(const QString& TgtPath, const QString& TgtFile) {
    const PictureFileHandle file = OpenPictureFile(TgtPath, TgtFile);
    if (file.fd < 0) return;
    struct stat status;
    // fstat on the opened descriptor records the file actually being decoded, even if the path is
    // renamed away later.
    if (::fstat(file.fd, &status) != 0) return;
    ReadAhead& pending = Pending();
    pending.TgtPath = TgtPath;
    pending.TgtFile = TgtFile;
    pending.identity = IdentityOf(status);
    pending.job = decoder::DecodeFileNow(file.fd, file.kind);
}

std::unique_ptr<decoder::Job> TakeReadAhead(const QString& TgtPath, const QString& TgtFile) {
    ReadAhead taken = std::move(Pending());
    // Emptied before any check, so a second take finds nothing; an unmatched job is dropped along
    // with taken.
    Pending() = ReadAhead{};
    if (!taken.job || TgtPath != taken.TgtPath || TgtFile != taken.TgtFile) return nullptr;
    struct stat status;
    // The path is looked up again, so a file replaced under the same name shows another inode,
    // size or time and is refused.
    if (::stat(NativePath(JoinPath(TgtPath, TgtFile)).constData(), &status) != 0 ||
        !(IdentityOf(status) == taken.identity))
        return nullptr;
    return std::move(taken.job);
}

}  // namespace files
