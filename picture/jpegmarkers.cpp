#include "picture/jpegmarkers.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace picture {

namespace {

constexpr std::uint8_t kComment = 0xFE, kApp1 = 0xE1, kApp2 = 0xE2, kStartOfScan = 0xDA;

bool StartsWith(ByteReader data, const char* prefix, qint64 size) {
    return data.Has(0, size) && std::memcmp(data.Data(), prefix, std::size_t(size)) == 0;
}

// A COM, APP1 or APP2 segment, from its FF to its end.
struct Segment {
    qint64 start = 0, end = 0;
    qint64 data = 0;  // the bytes after the length field
    bool keep = false;
};

// The COM, APP1 and APP2 segments in the order the decoder reads them (the entropy-coded data
// after a scan header skipped as the decoder skips it), each marked kept or not. Stops at EOI or
// at the first segment cut off by the end (the check of the whole file refuses such a file).
std::vector<Segment> Plan(ByteReader v) {
    std::vector<Segment> found;
    std::vector<std::size_t> profile;  // the ICC_PROFILE segments among them
    qint64 profileBytes = 0;
    bool exif = false;
    qint64 at = 2;
    while (v.Has(at, 4)) {
        while (v.Has(at, 1) && v.U8(at) != 0xFF) ++at;          // stray bytes
        while (v.Has(at + 1, 1) && v.U8(at + 1) == 0xFF) ++at;  // fill bytes
        if (!v.Has(at, 4)) break;
        const qint64 start = at;
        const std::uint8_t marker = v.U8(at + 1);
        at += 2;
        if (marker == 0xD9) break;
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        const qint64 length = v.U16BigEndian(at);
        if (length < 2 || !v.Has(at, length)) break;
        const ByteReader data = v.Slice(at + 2, length - 2);
        at += length;
        if (marker == kComment) {
            found.push_back({start, at, data.Size(), false});
        } else if (marker == kApp1) {
            const bool first = !exif && StartsWith(data, "Exif\0\0", 6);
            exif = exif || first;
            found.push_back({start, at, data.Size(), first});
        } else if (marker == kApp2) {
            const bool icc = StartsWith(data, "ICC_PROFILE\0", 12);
            if (icc) {
                profile.push_back(found.size());
                profileBytes += data.Size();
            }
            found.push_back({start, at, data.Size(), icc});
        } else if (marker == kStartOfScan) {
            const std::optional<qint64> end = EndOfScan(v, at);
            if (!end) break;
            at = *end;
        }
    }
    if (profileBytes > kMaxJpegProfileBytes) {
        for (const std::size_t i : profile) found[i].keep = false;
    }
    return found;
}

}  // namespace

std::optional<qint64> EndOfScan(ByteReader v, qint64 at) {
    while (v.Has(at, 2)) {
        const auto* ff = static_cast<const unsigned char*>(
            std::memchr(v.Data() + at, 0xFF, std::size_t(v.Size() - at)));
        if (!ff) return std::nullopt;
        at = ff - v.Data();
        if (!v.Has(at, 2)) return std::nullopt;
        const std::uint8_t next = v.U8(at + 1);
        if (next != 0x00 && (next < 0xD0 || next > 0xD7)) return at;
        at += 2;
    }
    return std::nullopt;
}

qint64 JpegMarkerBytes(ByteReader jpeg) {
    qint64 kept = 0, dropped = 0;
    for (const Segment& s : Plan(jpeg)) {
        if (s.keep) {
            kept += s.data;
        } else {
            dropped += s.end - s.start;
        }
    }
    return 3 * kept + (dropped > 0 ? jpeg.Size() - dropped : 0);
}

QByteArray JpegForDecoder(const QByteArray& jpeg) {
    QByteArray out;
    qint64 copied = 0;  // the bytes up to here are in out
    for (const Segment& s : Plan(ByteReader(jpeg))) {
        if (s.keep) continue;
        out.append(jpeg.constData() + copied, s.start - copied);
        copied = s.end;
    }
    if (copied == 0) return jpeg;
    out.append(jpeg.constData() + copied, jpeg.size() - copied);
    return out;
}

}  // namespace picture
