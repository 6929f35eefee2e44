#include "files/readahead.h"

#include <QDateTime>
#include <QFileInfo>
#include <future>

#include "files/loadimage.h"
#include "files/location.h"
#include "picture/kinds.h"

namespace files {

using picture::ImportedPicture;

namespace {

struct ReadAhead {
    QString TgtPath, TgtFile;
    qint64 size = -1;
    QDateTime modified;
    std::future<std::optional<ImportedPicture>> picture;
};

// Touched by the main thread only; the second thread has its own copies of the names.
ReadAhead& Pending() {
    static ReadAhead pending;
    return pending;
}

}  // namespace

void StartReadAhead(const QString& TgtPath, const QString& TgtFile) {
    const picture::PictureKind* kind = picture::FindPictureKind(TgtFile);
    if (!kind || QLatin1String(kind->extension) != QLatin1String("jpg")) return;
    ReadAhead& pending = Pending();
    // Taken before the decode starts, so that a change while it runs is seen.
    const QFileInfo info(JoinPath(TgtPath, TgtFile));
    pending.TgtPath = TgtPath;
    pending.TgtFile = TgtFile;
    pending.size = info.size();
    pending.modified = info.lastModified();
    pending.picture = std::async(std::launch::async,
                                 [TgtPath, TgtFile] { return DecodeImageFile(TgtPath, TgtFile); });
}

std::optional<ImportedPicture> DecodeOrTakeReadAhead(const QString& TgtPath,
                                                     const QString& TgtFile) {
    ReadAhead& pending = Pending();
    if (pending.picture.valid()) {
        ReadAhead taken = std::move(pending);
        pending = ReadAhead{};
        std::optional<ImportedPicture> picture = taken.picture.get();
        const QFileInfo info(JoinPath(TgtPath, TgtFile));
        if (TgtPath == taken.TgtPath && TgtFile == taken.TgtFile && info.size() == taken.size &&
            info.lastModified() == taken.modified)
            return picture;
    }
    return DecodeImageFile(TgtPath, TgtFile);
}

}  // namespace files
