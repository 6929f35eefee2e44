#pragma once

#include <QByteArray>

#include "files/bytereader.h"

namespace files {

// A PNG stream with only the chunks that its image is decoded from, for the decoder: every
// critical chunk (IHDR, PLTE, IDAT, IEND and any the decoder must refuse), the transparency
// (tRNS) and the colour space (gAMA, cHRM, sRGB, iCCP), in their order, up to IEND. Text and
// every other ancillary chunk are left out: the decoder inflates each compressed text chunk,
// and a file of a few hundred kilobytes can carry a thousand that inflate to megabytes each.
// `png` starts with the PNG signature; a chunk cut off by the end is handed on as it is, so the
// decoder sees the damage.
QByteArray PngImageChunks(ByteReader png);

}  // namespace files
