#pragma once

#include <QByteArray>

#include "picture/bytereader.h"

namespace picture {

// A PNG stream with only the chunks that its image is decoded from, for the decoder: every
// critical chunk (IHDR, PLTE, IDAT, IEND and any the decoder must refuse), the transparency
// (tRNS) and the colour space (gAMA, cHRM, sRGB, iCCP), in their order, up to IEND. Text and
// every other ancillary chunk are left out: the decoder inflates each compressed text chunk,
// and a file of a few hundred kilobytes can carry a thousand that inflate to megabytes each.
// `png` starts with the PNG signature. A chunk cut off by the end is never handed on, as the
// decoder would allocate its declared length, up to 2 GiB, before it found the bytes missing: a
// cut-off chunk the image needs gives an empty stream, which the decoder refuses; any other ends
// the image there, as if IEND followed (it is added when the stream has none).
QByteArray PngImageChunks(ByteReader png);

}  // namespace picture
