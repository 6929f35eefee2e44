#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QtGlobal>

// Vector pictures (SVG), which Qt's reader draws at any size: drawn at the size the canvas needs
// rather than the one they declare, reaching for nothing outside their own bytes.
namespace picture {

// The longest side a vector picture is drawn at: eight times the icon's, so that the area
// average onto the canvas sees 64 antialiased samples of every canvas pixel, as exact as the
// area average of a raster picture of that size. A picture declaring 7000x7000 is drawn at
// this size all the same.
constexpr int kVectorSide = 256;

// Whether Qt's reader names `format` (QImageReader::format) a vector picture.
bool IsVectorFormat(const QByteArray& format);

// The size a vector picture declaring `declared` is drawn at: its shape within kVectorSide x
// kVectorSide, at least one pixel each way.
QSize VectorDrawSize(QSize declared);

// The SVG text with every reference to something outside it (a file, a web address) replaced
// by an empty fragment, so that it is never followed; pictures embedded as data: addresses and
// references within the document (#id) stay.
QByteArray WithoutOutsideReferences(const QByteArray& svg);

// The memory the pictures embedded in an SVG (data: addresses) take once decoded, which Qt's
// reader decodes whole at their own size whatever size the SVG is drawn at: 4 bytes a pixel of
// the size each declares. An embedded picture whose size cannot be read counts nothing, since
// it is not decoded either.
qint64 EmbeddedPictureBytes(const QByteArray& svg);

}  // namespace picture
