#pragma once

// GIF files written byte by byte (Qt cannot write GIF): a global table of 256 colours and one
// image over the whole screen, its pixels packed as LZW codes the way the decoder reads them.

#include <QByteArray>
#include <QImage>
#include <vector>

namespace picture_test {

// A GIF89a file of one image over the whole screen, with a global table of 256 colours (the
// palette, padded with black) and the image's LZW codes at minimum code size 8.
QByteArray GifFile(int width, int height, std::vector<QRgb> palette, const QByteArray& codes);

// The picture as a GIF: a palette of its colours (at most 256; any further colour is drawn with
// the first) and one image.
QByteArray GifBytes(const QImage& picture);

// A GIF of one colour, of any size, written in a moment.
QByteArray OneColourGif(int width, int height, QRgb colour);

// A whole GIF of a photo-like 40x30 picture, which the damaged GIFs are cut from.
QByteArray Gif();

// A GIF whose image data runs into the trailer, without the empty sub-block that should close
// it.
QByteArray WithoutClosingSubBlock(const QByteArray& gif);

}  // namespace picture_test
