#include "files/jpegmarkers.h"

#include <cstdint>
#include <cstring>

namespace files {

namespace {

constexpr std::uint8_t kComment = 0xFE, kApp1 = 0xE1, kApp2 = 0xE2, kStartOfScan = 0xDA;

bool StartsWith(ByteReader data, const char* prefix, qint64 size) {
    return data.Has(0, size) && std::memcmp(data.Data(), prefix, std::size_t(size)) == 0;
}

bool IsExif(ByteReader data) {
    return StartsWith(data, "Exif\0\0", 6);
}

bool IsProfile(ByteReader data) {
    return StartsWith(data, "ICC_PROFILE\0", 12);
}

// Each segment with a length, from its FF to its end, in the order the decoder reads them: the
// entropy-coded data after a scan header is skipped as the decoder skips it. Stops at EOI or at
// the first segment cut off by the end (the check of the whole file refuses such a file).
template <typename Visit>
void Segments(ByteReader v, Visit visit) {
    if (!v.Has(0, 2)) return;
    qint64 at = 2;
    while (true) {
        while (v.Has(at, 1) && v.U8(at) != 0xFF) ++at;          // stray bytes
        while (v.Has(at + 1, 1) && v.U8(at + 1) == 0xFF) ++at;  // fill bytes
        if (!v.Has(at, 4)) return;
        const qint64 start = at;
        const std::uint8_t marker = v.U8(at + 1);
        at += 2;
        if (marker == 0xD9) return;
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        const qint64 length = v.U16BigEndian(at);
        if (length < 2 || !v.Has(at, length)) return;
        visit(marker, v.Slice(at + 2, length - 2), start, at + length);
        at += length;
        if (marker != kStartOfScan) continue;
        while (v.Has(at, 2)) {
            const std::uint8_t next = v.U8(at + 1);
            if (v.U8(at) == 0xFF && next != 0x00 && !(next >= 0xD0 && next <= 0xD7)) break;
            at += v.U8(at) == 0xFF ? 2 : 1;
        }
    }
}

// Which marker segments the decoder is given.
class Choice {
  public:
    explicit Choice(ByteReader jpeg) {
        qint64 profile = 0;
        Segments(jpeg, [&](std::uint8_t marker, ByteReader data, qint64, qint64) {
            if (marker == kApp2 && IsProfile(data)) profile += data.Size();
        });
        keepProfile_ = profile <= kMaxJpegProfileBytes;
    }
    // Called for each segment in order.
    bool Keep(std::uint8_t marker, ByteReader data) {
        if (marker == kComment) return false;
        if (marker == kApp1) {
            const bool keep = !exif_ && IsExif(data);
            exif_ = exif_ || keep;
            return keep;
        }
        if (marker == kApp2) return keepProfile_ && IsProfile(data);
        return true;
    }

  private:
    bool keepProfile_ = true;
    bool exif_ = false;
};

}  // namespace

qint64 JpegMarkerBytes(ByteReader jpeg) {
    Choice choice(jpeg);
    qint64 kept = 0, dropped = 0;
    Segments(jpeg, [&](std::uint8_t marker, ByteReader data, qint64 start, qint64 end) {
        if (!choice.Keep(marker, data)) {
            dropped += end - start;
        } else if (marker == kApp1 || marker == kApp2) {
            kept += data.Size();
        }
    });
    return 3 * kept + (dropped > 0 ? jpeg.Size() - dropped : 0);
}

QByteArray JpegForDecoder(const QByteArray& jpeg) {
    const ByteReader v(jpeg);
    Choice choice(v);
    QByteArray out;
    qint64 copied = 0;  // the bytes up to here are in out
    Segments(v, [&](std::uint8_t marker, ByteReader data, qint64 start, qint64 end) {
        if (choice.Keep(marker, data)) return;
        out.append(jpeg.constData() + copied, start - copied);
        copied = end;
    });
    if (copied == 0) return jpeg;
    out.append(jpeg.constData() + copied, jpeg.size() - copied);
    return out;
}

}  // namespace files
