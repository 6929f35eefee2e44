#include "files/saveicon.h"

#include <QSaveFile>

#include "files/failurereason.h"
#include "files/inplace.h"
#include "picture/icowriter.h"
#include "picture/refuse.h"

namespace files {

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
        picture::Refuse(error, QStringLiteral("%1: %2").arg(path, JapaneseFailureReason(reason)));
        return false;
    };
    auto failWith = [&](const QSaveFile& file) { return failBecause(file.errorString()); };
    const QByteArray bytes = picture::EncodeIcon(image32, keyRgb);
    if (bytes.isEmpty()) {
        picture::Refuse(error, QStringLiteral("%1: the image is %2x%3 pixels, not 32x32")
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
