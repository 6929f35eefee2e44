#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

// What every part of the picture library shares: the icon's size, what a picture file declares
// before it is decoded, and a picture once it is read.
namespace picture {

// The icon's side in pixels: every picture is fitted onto a square of this many, and every icon
// written is this large.
constexpr int kIconSide = 32;

// The size a picture file states in its headers, before anything is decoded. 64-bit, so that
// any product of two file fields fits.
struct DeclaredSize {
    qint64 width = 0;
    qint64 height = 0;
    // Memory the decoder needs beside the image it puts out, in bytes: a JPEG read in more than
    // one scan keeps every coefficient of the picture (2 bytes each, 64 per 8x8 block of each
    // component, at full size whatever size the output is scaled to) until its last scan, and
    // keeps the marker segments it is given (JpegMarkerBytes).
    qint64 decoderBytes = 0;
    qint64 Pixels() const { return width * height; }
};

// The memory of a whole picture of that size in 32-bit colour, as the decoders of bitmaps, GIFs
// and icons hold it.
inline qint64 WholeImageBytes(const DeclaredSize& size) {
    return size.Pixels() * 4;
}

// A picture read from a file, not yet on the canvas.
struct ImportedPicture {
    bool icon = false;  // an icon is placed at its own size; any other picture is fitted
    // An icon: Format_ARGB32 whose alpha is only 0 (shows the key colour) or 255. A picture:
    // possibly decoded smaller than its own size.
    QImage image;
    QSize size;  // the picture's own size, upright
    // Each image pixel stands for scale x scale pixels of the picture (a JPEG decoded at
    // 1/scale), the last column and row for what is left of it: the image is
    // ceil(width / scale) x ceil(height / scale).
    int scale = 1;
    // Read in strips: the image is already the canvas-sized result of the fit (CanvasFit),
    // transparent where the picture does not cover the canvas.
    bool fitted = false;
};

// One kind of picture file the import reads: a row of the table of kinds (picture/kinds.h).
struct PictureKind {
    // The file name's extension, in lower case without the dot (ImageKind).
    const char* extension;
    // Its MIME types, separated by ';' as in a desktop entry: the file managers' names for it.
    const char* mimeTypes;
    // Whether the bytes hold a whole picture of this kind, and what it declares (the size, and
    // the memory its decoder needs beside its output).
    std::optional<DeclaredSize> (*check)(const QByteArray& bytes, QString* error);
    // The bytes of the largest image the decoder holds for a picture that declares `size`.
    qint64 (*decodedBytes)(const DeclaredSize& size);
    // The reader of a whole file of this kind that its check passed, with what it declared.
    std::optional<ImportedPicture> (*decode)(const QByteArray& bytes, const DeclaredSize& size,
                                             QString* error);
    // A reader that takes the file (seekable, at its start) a strip at a time, never holding it
    // whole, for the files it wants; nullptr for kinds always read whole. It sets *streamed
    // when it took the file, and only then its result counts.
    std::optional<ImportedPicture> (*stream)(QIODevice& file, qint64 fileSize, bool* streamed,
                                             QString* error);

    QStringList MimeTypes() const;
};

}  // namespace picture
