#include "picture/wholefile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

#include "picture/refuse.h"

namespace picture {

namespace {

// A photo's file is megabytes of fresh memory, which the read would fault in a page at a time:
// started with an 8 MB photo, the editor took 2,180 page faults more than at a blank start
// (a bare program decoding the photo, 370), at about 10 µs each on a virtual machine. Asked for
// in one call, the pages cost little more than their clearing (130 faults more than a blank
// start). Where the kernel cannot (before Linux 5.14), the read faults them in as before.
void Prefault(char* data, qint64 length) {
    const auto page = quintptr(sysconf(_SC_PAGESIZE));
    const quintptr from = (quintptr(data) + page - 1) / page * page;
    const quintptr to = (quintptr(data) + quintptr(length)) / page * page;
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
}

}  // namespace

std::optional<QByteArray> ReadWholeFile(QIODevice& file, qint64 size, qint64 cap, QString* error) {
    const QString tooLarge = QStringLiteral("larger than any picture");
    if (size > cap) return Refuse(error, tooLarge);
    // The size said at once, then pieces for a file that grew; one byte past the cap shows a
    // file over it.
    constexpr qint64 kPiece = qint64(1) << 16;
    QByteArray bytes;
    qint64 length = 0;
    qint64 want = std::max<qint64>(size, 0) + 1;
    while (true) {
        bytes.resize(length + want);
        if (length == 0) Prefault(bytes.data(), want);
        const qint64 n = file.read(bytes.data() + length, want);
        if (n < 0) return Refuse(error, file.errorString());
        if (n == 0) break;
        length += n;
        if (length > cap) return Refuse(error, tooLarge);
        want = std::min(kPiece, cap + 1 - length);
    }
    bytes.resize(length);
    return bytes;
}

}  // namespace picture
