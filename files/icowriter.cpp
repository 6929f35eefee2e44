#include "files/icowriter.h"

#include <QSaveFile>
#include <cstdint>

#include "files/failurereason.h"
#include "files/inplace.h"
#include "files/refuse.h"

namespace files {

namespace {

constexpr int kSide = 32;
constexpr int kDirSize = 6 + 16;
constexpr int kInfoHeaderSize = 40;
constexpr int kColorBytes = kSide * kSide * 4;
constexpr int kMaskStride = (kSide + 31) / 32 * 4;
constexpr int kMaskBytes = kMaskStride * kSide;

void Put8(QByteArray& out, int v) {
    out.append(char(v & 0xff));
}
void Put16(QByteArray& out, std::uint32_t v) {
    Put8(out, int(v));
    Put8(out, int(v >> 8));
}
void Put32(QByteArray& out, std::uint32_t v) {
    Put16(out, v);
    Put16(out, v >> 16);
}

}  // namespace

QByteArray EncodeIcon(const QImage& image32, QRgb keyRgb) {
    if (image32.width() != kSide || image32.height() != kSide) return {};
    const QImage image = image32.convertToFormat(QImage::Format_RGB32);
    const QRgb key = keyRgb & 0x00ffffffu;
    auto isKey = [&](int x, int y) { return (image.pixel(x, y) & 0x00ffffffu) == key; };

    QByteArray out;
    out.reserve(kDirSize + kInfoHeaderSize + kColorBytes + kMaskBytes);

    // ICONDIR and its one entry.
    Put16(out, 0);
    Put16(out, 1);  // icon, not cursor
    Put16(out, 1);
    Put8(out, kSide);
    Put8(out, kSide);
    Put8(out, 0);  // no palette
    Put8(out, 0);
    Put16(out, 1);   // planes
    Put16(out, 32);  // bits per pixel
    Put32(out, kInfoHeaderSize + kColorBytes + kMaskBytes);
    Put32(out, kDirSize);

    // BITMAPINFOHEADER; the height counts the colour rows and the mask rows.
    Put32(out, kInfoHeaderSize);
    Put32(out, kSide);
    Put32(out, 2 * kSide);
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, 0);  // uncompressed
    Put32(out, kColorBytes + kMaskBytes);
    for (int i = 0; i < 4; ++i) Put32(out, 0);  // resolution and palette fields

    // Colour rows bottom-up, BGRA; alpha agrees with the mask.
    for (int y = kSide - 1; y >= 0; --y) {
        for (int x = 0; x < kSide; ++x) {
            const QRgb p = image.pixel(x, y);
            if (isKey(x, y)) {
                Put32(out, 0);
            } else {
                Put8(out, qBlue(p));
                Put8(out, qGreen(p));
                Put8(out, qRed(p));
                Put8(out, 0xff);
            }
        }
    }

    // AND mask rows bottom-up, most significant bit first, rows padded to 4 bytes.
    for (int y = kSide - 1; y >= 0; --y) {
        QByteArray row(kMaskStride, '\0');
        for (int x = 0; x < kSide; ++x) {
            if (isKey(x, y)) row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        }
        out.append(row);
    }
    return out;
}

bool WriteAll(QSaveFile& file, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += qsizetype(n);
    }
    return true;
}

bool SaveIcon(const QString& path, const QImage& image32, QRgb keyRgb, QString* error) {
    auto failBecause = [&](const QString& reason) {
        Refuse(error, QStringLiteral("%1: %2").arg(path, JapaneseFailureReason(reason)));
        return false;
    };
    auto failWith = [&](const QSaveFile& file) { return failBecause(file.errorString()); };
    const QByteArray bytes = EncodeIcon(image32, keyRgb);
    if (bytes.isEmpty()) {
        Refuse(error, QStringLiteral("%1: the image is %2x%3 pixels, not 32x32")
                          .arg(path)
                          .arg(image32.width())
                          .arg(image32.height()));
        return false;
    }
    // A FIFO would be replaced by a file, or waited on for ever when written in place.
    if (IsSpecialFile(path)) return failBecause(SpecialFileReason());
    QSaveFile file(path);
    // Unbuffered, so a full disk shows at write(): Qt 6.4's commit() renames the temporary file
    // over the old one even when its own final flush failed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        // The folder refused the temporary file: an icon that is there and writable is written
        // in place. Not by QSaveFile's own fallback, which truncates the old icon first.
        QString reason;
        switch (WriteInPlace(path, bytes, &reason)) {
            case InPlace::Written:
                return true;
            case InPlace::Failed:
                return failBecause(reason);
            case InPlace::NotOpened:
                break;
        }
        return failWith(file);
    }
    if (!WriteAll(file, bytes) || !file.flush() || file.error() != QFileDevice::NoError) {
        failWith(file);
        file.cancelWriting();  // the temporary file is removed, the old file stays
        return false;
    }
    if (!file.commit()) return failWith(file);
    return true;
}

}  // namespace files
