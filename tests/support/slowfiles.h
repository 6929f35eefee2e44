#pragma once

// Small files that once cost a decoder seconds, for the tests and the import benchmark: PNG
// streams with extra chunks, and RLE bitmaps of any declared size built from their codes.

#include <QByteArray>
#include <QRgb>
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <vector>

namespace testing_support {

inline void AddBig32(QByteArray& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.append(char(v >> shift & 0xff));
}

inline void AddLittle(QByteArray& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.append(char(v >> (8 * i) & 0xff));
}

inline std::uint32_t Crc32(const QByteArray& bytes) {
    std::uint32_t crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= std::uint8_t(c);
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xedb88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

inline const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);

// One PNG chunk with its length and CRC.
inline QByteArray PngChunk(const char* type, const QByteArray& data) {
    QByteArray out;
    AddBig32(out, std::uint32_t(data.size()));
    const QByteArray body = QByteArray(type, 4) + data;
    out += body;
    AddBig32(out, Crc32(body));
    return out;
}

// A compressed text chunk whose text inflates to `length` bytes (a thousandth of it in the file).
inline QByteArray PngCompressedText(int length) {
    return PngChunk("zTXt",
                    QByteArray("Comment\0\0", 9) + qCompress(QByteArray(length, 'a')).mid(4));
}

struct PngPart {
    QString type;
    QByteArray bytes;  // the whole chunk
};

// The chunks of a PNG stream that holds only whole ones.
inline std::vector<PngPart> PngParts(const QByteArray& png) {
    std::vector<PngPart> chunks;
    qsizetype at = kPngSignature.size();
    while (at + 12 <= png.size()) {
        const qsizetype length = qsizetype(quint8(png[at])) << 24 | quint8(png[at + 1]) << 16 |
                                 quint8(png[at + 2]) << 8 | quint8(png[at + 3]);
        chunks.push_back({QString::fromLatin1(png.mid(at + 4, 4)), png.mid(at, length + 12)});
        at += length + 12;
    }
    return chunks;
}

// The PNG stream with other chunks put after its header and before its end, and bytes after its
// end.
inline QByteArray PngWithChunks(const QByteArray& png, const QByteArray& afterHeader,
                                const QByteArray& beforeEnd = {}) {
    QByteArray out = kPngSignature;
    for (const PngPart& c : PngParts(png)) {
        if (c.type == u"IEND") out += beforeEnd;
        out += c.bytes;
        if (c.type == u"IHDR") out += afterHeader;
    }
    return out + "trailing bytes";
}

// An RLE8 or RLE4 bitmap file with a 40-byte header, the palette and then the given codes.
inline QByteArray RleBitmapFile(qint64 width, qint64 height, bool rle4,
                                const std::vector<QRgb>& palette, const QByteArray& codes,
                                bool topDown = false) {
    const std::uint32_t pixels = 14 + 40 + 4 * std::uint32_t(palette.size());
    QByteArray b("BM");
    AddLittle(b, pixels + std::uint32_t(codes.size()), 4);
    AddLittle(b, 0, 4);
    AddLittle(b, pixels, 4);
    AddLittle(b, 40, 4);
    AddLittle(b, std::uint32_t(width), 4);
    AddLittle(b, std::uint32_t(topDown ? -height : height), 4);
    AddLittle(b, 1, 2);
    AddLittle(b, rle4 ? 4 : 8, 2);
    AddLittle(b, rle4 ? 2 : 1, 4);  // BI_RLE4, BI_RLE8
    AddLittle(b, std::uint32_t(codes.size()), 4);
    AddLittle(b, 0, 4);  // resolution
    AddLittle(b, 0, 4);
    AddLittle(b, std::uint32_t(palette.size()), 4);
    AddLittle(b, 0, 4);
    for (const QRgb c : palette) AddLittle(b, c & 0xffffffu, 4);
    return b + codes;
}

}  // namespace testing_support
