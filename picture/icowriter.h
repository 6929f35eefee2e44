#pragma once

#include <QByteArray>
#include <QImage>
#include <QRgb>

namespace picture {

// A Windows icon file holding the 32x32 image as its only entry: a 32-bit BGRA colour bitmap
// followed by the 1-bit AND mask. Pixels whose RGB equals keyRgb (alpha ignored on both sides)
// are transparent: mask bit 1, colour black with alpha 0. Every other pixel keeps its colour
// with alpha 255 and mask bit 0, so readers that use either the alpha or the mask agree.
// An image that is not 32x32 gives an empty array.
QByteArray EncodeIcon(const QImage& image32, QRgb keyRgb);

}  // namespace picture
