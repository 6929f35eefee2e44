#include "files/wholefile.h"

#include <algorithm>

#include "files/refuse.h"

namespace files {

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

}  // namespace files
