#pragma once

// JPEG files written by Qt's writer and by libjpeg itself, for the tests that need what Qt's
// writer cannot give (Qt always subsamples the colour, 4:2:0, while cameras and editors also
// write it whole), and the segments cameras and phones add to them.

#include <QByteArray>
#include <QImage>

namespace picture_test {

enum class Chroma { Whole, Subsampled };  // 4:4:4, or 4:2:0

// The image as a JPEG of the given quality, baseline or progressive.
QByteArray JpegFile(const QImage& image, Chroma chroma, bool progressive, int quality = 90);

// A JPEG, baseline or progressive, as Qt writes it.
QByteArray JpegBytes(const QImage& image, bool progressive);

// The same JPEG with the size in its frame header changed: the decoder sizes its buffers by
// this alone, whatever the scans hold.
QByteArray WithFrameSize(QByteArray jpeg, int width, int height);

// The JPEG with its frame header set to a size, progressive or baseline, and the sampling of
// its first (luma) component; the others are sampled 1x1.
QByteArray WithFrame(QByteArray jpeg, int width, int height, bool progressive, quint8 sampling);

// The JPEG with an EXIF orientation: an APP1 segment right after SOI holding a little-endian
// TIFF header and one directory entry, Orientation (0x0112), a SHORT.
QByteArray WithOrientation(const QByteArray& jpeg, int orientation);

// The JPEG with an ICC profile in an APP2 segment after its first (JFIF) segment, as cameras
// and phones write it.
QByteArray WithProfile(const QByteArray& jpeg, const QByteArray& icc);

// A whole JPEG of a photo-like 64x48 picture, which the damaged JPEGs are cut from.
QByteArray Jpg();

// Jpg() with bytes that are no marker between two of its segments (after the first, APP0).
QByteArray StrayJpg();

}  // namespace picture_test
