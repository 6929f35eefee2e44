/*
 * The table of picture kinds and the lookups by file name. ImageKind lowercases the text after the
 * last dot, FindPictureKind matches it against each row's extension, and CheckWholePicture runs
 * that row's check on the bytes.
 */
#include "picture/kinds.h"

#include <array>

#include "picture/bmp.h"
#include "picture/gif.h"
#include "picture/ico.h"
#include "picture/jpeg.h"
#include "picture/refuse.h"

namespace picture {

namespace {

// One row a kind, each from its own file. The extension says which files are of the kind; the
// MIME types which data (dropped, pasted) and which files a file manager offers us.
const std::array<PictureKind, 4> kKinds = {{
    {.extension = "ico",
     .mimeTypes = "image/vnd.microsoft.icon;image/x-icon",
     .check = CheckIconDirectory,
     .decodedBytes = WholeImageBytes,
     .decode = DecodeIcon,
     .stream = nullptr},
    {.extension = "bmp",
     .mimeTypes = "image/bmp;image/x-bmp;image/x-ms-bmp",
     .check = CheckWholeBmp,
     .decodedBytes = WholeImageBytes,
     .decode = DecodeBmp,
     .stream = StreamBmp},
    {.extension = "jpg",
     .mimeTypes = "image/jpeg",
     .check = CheckWholeJpeg,
     .decodedBytes = JpegDecodedBytes,
     .decode = DecodeJpeg,
     .stream = nullptr},
    {.extension = "gif",
     .mimeTypes = "image/gif",
     .check = CheckWholeGif,
     .decodedBytes = WholeImageBytes,
     .decode = DecodeGif,
     .stream = nullptr},
}};

}  // namespace

QStringList PictureKind::MimeTypes() const {
    // Empty parts are skipped, so a trailing ';' adds no empty type.
    return QString::fromLatin1(mimeTypes).split(u';', Qt::SkipEmptyParts);
}

std::span<const PictureKind> PictureKinds() {
    return kKinds;
}

QString ImageKind(const QString& TgtFile) {
    // Only the last dot counts, so "a.tar.JPG" gives "jpg"; with no dot, lastIndexOf gives -1 and
    // the whole name is kept.
    const qsizetype dot = TgtFile.lastIndexOf(u'.');
    return (dot < 0 ? TgtFile : TgtFile.mid(dot + 1)).toLower();
}

const PictureKind* FindPictureKind(const QString& TgtFile) {
    const QString kind = ImageKind(TgtFile);
    for (const PictureKind& k : kKinds) {
        // The match is exact, so "jpeg" finds no row and only "jpg" finds the JPEG row.
        if (kind == QLatin1String(k.extension)) return &k;
    }
    return nullptr;
}

std::optional<DeclaredSize> CheckWholePicture(const QString& kind, const QByteArray& bytes,
                                              QString* error) {
    // A bare kind works as well as a file name, since ImageKind("gif") is "gif".
    const PictureKind* row = FindPictureKind(kind);
    if (!row) return Refuse(error, "not a picture kind that is checked");
    return row->check(bytes, error);
}

}  // namespace picture
