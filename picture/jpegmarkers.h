#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <optional>

#include "picture/bytereader.h"

// The markers of a JPEG file that its decoder keeps in memory.
//
// Qt's JPEG decoder has libjpeg keep every comment (COM), APP1 and APP2 segment whole, and copies
// each again (the comments into text, the others into the EXIF data and the colour profile): a
// file of 4,000 comments of 64 KB took 1.5 GB. The import uses two of them: the EXIF segment
// (the picture's orientation) and the colour profile's. The decoder is given a stream with only
// those, and the import counts what they cost.
namespace picture {

// Where the entropy-coded data of a scan from `at` ends: at the first FF followed by neither 00 (a
// stuffed FF) nor a restart marker, that is at a marker or the fill before one; std::nullopt when
// the file ends first. The data is most of a photo's file: the FFs are found with memchr, as a
// walk byte by byte took a quarter of the time the decoder then needs.
std::optional<qint64> EndOfScan(ByteReader v, qint64 at);

// The most bytes of a colour profile (its ICC_PROFILE APP2 segments together) handed to the
// decoder: above any profile a camera or editor writes (a few kilobytes to a few megabytes). A
// larger one is left out whole, and the picture is taken as sRGB.
constexpr qint64 kMaxJpegProfileBytes = qint64(4) << 20;

// The memory the decoder needs for the markers of the stream JpegForDecoder gives: the kept
// segments three times (libjpeg's copy, Qt's, and what reading them makes), and that stream
// itself when it is not the file.
qint64 JpegMarkerBytes(ByteReader jpeg);

// The JPEG file with only the markers the import uses: its first EXIF APP1 segment and its
// colour profile's APP2 segments (none when they pass kMaxJpegProfileBytes); every other COM,
// APP1 and APP2 segment is left out. Everything else is as it was; the file itself when nothing
// is left out.
QByteArray JpegForDecoder(const QByteArray& jpeg);

}  // namespace picture
