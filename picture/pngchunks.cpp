#include "picture/pngchunks.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace picture {

namespace {

constexpr qint64 kSignatureSize = 8;
constexpr qint64 kChunkOverhead = 12;  // length, type and CRC

constexpr std::uint32_t Type(const char (&name)[5]) {
    return std::uint32_t(std::uint8_t(name[0])) << 24 | std::uint32_t(std::uint8_t(name[1])) << 16 |
           std::uint32_t(std::uint8_t(name[2])) << 8 | std::uint32_t(std::uint8_t(name[3]));
}

constexpr std::uint32_t kEnd = Type("IEND");
// IEND as a file holds it: no data, and its CRC.
constexpr char kEndChunk[] = "\0\0\0\0IEND\xae\x42\x60\x82";
// The ancillary chunks that change the pixels of the decoded image.
constexpr std::array<std::uint32_t, 5> kImageAncillary = {Type("tRNS"), Type("gAMA"), Type("cHRM"),
                                                          Type("sRGB"), Type("iCCP")};

bool Needed(std::uint32_t type) {
    const bool critical = (type & 0x20000000u) == 0;  // upper-case first letter
    return critical ||
           std::find(kImageAncillary.begin(), kImageAncillary.end(), type) != kImageAncillary.end();
}

}  // namespace

QByteArray PngImageChunks(ByteReader png) {
    const char* data = reinterpret_cast<const char*>(png.Data());
    QByteArray out(data, std::min(kSignatureSize, png.Size()));
    qint64 at = kSignatureSize;
    while (png.Has(at, 8)) {
        const qint64 length = png.U32BigEndian(at);
        const std::uint32_t type = png.U32BigEndian(at + 4);
        if (!png.Has(at, kChunkOverhead + length)) {
            // The decoder would allocate the declared length before it found the bytes missing.
            if (Needed(type)) return {};
            break;
        }
        if (Needed(type)) out.append(data + at, kChunkOverhead + length);
        at += kChunkOverhead + length;
        if (type == kEnd) return out;
    }
    // Every chunk was whole, or the one that was not is not needed: the image ends here.
    return out + QByteArray::fromRawData(kEndChunk, sizeof kEndChunk - 1);
}

}  // namespace picture
