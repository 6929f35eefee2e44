#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

#include "picture/kinds.h"
#include "picture/picture.h"

// Reading a picture file or a picture held in memory, within fixed budgets, into an
// ImportedPicture for the canvas. Nothing is placed here: a file that cannot be read never
// touches the canvas.
namespace picture {

// The most pixels a picture may declare; a larger one is refused before it is
// decoded. Decoders size their buffers by the declared size, whatever the file really holds: a
// progressive JPEG keeps every coefficient until its last scan (3 to 6 bytes a pixel), so a file
// of a few hundred bytes claiming 30000x30000 would take 2.7 GB. 160 megapixels is above a
// 12000x12000 photo (144) and the largest camera sensors (about 151); a progressive JPEG of
// that size still takes about 0.5 GB (1 GB without colour subsampling, which kMemoryBudget
// refuses) while it decodes. Icons have their own limit of 256x256.
constexpr qint64 kPixelBudget = 160'000'000;

// The most memory an import may hold at once, in bytes: the file, what its decoder needs beside
// its output (a progressive JPEG's coefficients) and the decoded image, as the picture's headers
// declare them. A picture that would need more is refused before it is decoded. Within the
// pixel budget that refuses (as the README and the manual pages say) a JPEG in more than one
// scan whose colour is not subsampled over about 88 megapixels (6 bytes a pixel), or
// subsampled only across (4:2:2) over about 132 (4), and a GIF over about 134 (its 32-bit
// image), each less by its file's size.
constexpr qint64 kMemoryBudget = qint64(512) << 20;

// The largest picture file that is read whole, in bytes: above any real picture (a camera's
// 150-megapixel JPEG is under 100 MB, and Qt decodes no bitmap over its 128 MB allocation
// limit), so that a wrong file is never read without end. Only regular files are read at all: a
// FIFO or a device would block the program or never end.
constexpr qint64 kMaxPictureFileSize = qint64(256) * 1024 * 1024;

// Reads the file at path as a picture of `kind`: a file its kind reads in strips (a bitmap too
// large for Qt's decoder, or RLE-compressed) is fitted as it is read; any other is read whole,
// checked by its kind's check, held to pixelBudget pixels and kMemoryBudget bytes by what it
// declares, and decoded by its kind's reader. The picture comes upright (a JPEG's EXIF
// orientation) and in sRGB (converted from an embedded colour profile; without one it is taken
// as sRGB). Qt's allocation limit (QImageReader::allocationLimit) is raised, while the picture is
// decoded, to what the budgets let it take. A missing, cut-off or damaged file, one whose content
// is of another kind, anything but a regular file, a file over kMaxPictureFileSize and a picture
// over either budget give std::nullopt and, when asked, a short English reason.
std::optional<ImportedPicture> DecodePictureFile(const PictureKind& kind, const QString& path,
                                                 QString* error = nullptr,
                                                 qint64 pixelBudget = kPixelBudget);

// DecodePictureFile of a file already open for reading, from its start; fd stays open.
std::optional<ImportedPicture> DecodePictureDescriptor(const PictureKind& kind, int fd,
                                                       QString* error = nullptr,
                                                       qint64 pixelBudget = kPixelBudget);

// A picture held in memory, such as one copied or dragged from another program: of any kind Qt
// reads, told by its content alone. Data of a kind of the table goes through that kind's check,
// readers and both budgets as a file of it does; any other is read by Qt's reader, held to the
// same budgets by the size it declares, upright and in sRGB. Never an icon to place at its own
// size: an icon's image comes as a picture to fit. Data over kMaxPictureFileSize, or that no
// reader takes, gives std::nullopt and, when asked, a short English reason.
std::optional<ImportedPicture> DecodePictureData(const QByteArray& bytes, QString* error = nullptr,
                                                 qint64 pixelBudget = kPixelBudget);

}  // namespace picture
