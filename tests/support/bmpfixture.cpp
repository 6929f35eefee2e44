/*
 * Builds bitmap files byte by byte for the reader tests. The palette-taking BmpFile lays out the
 * headers, a full colour table and packed rows for any depth and header size. The BmpStorage
 * BmpFile takes an indexed or RGB32 picture's own table and can compress its rows through
 * EncodeRleRow. TestPicture makes repeatable pictures to store, and RleBitmap wraps a hand-written
 * RLE stream in a fixed 32x32 header. BmpKind gathers whole, damaged, cut, declared-size and
 * budget cases into one static KindFixture row. Each builder writes the total length at offset 2
 * once that length is known.
 */
#include "support/bmpfixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/icofixture.h"
#include "support/kindfixture.h"
#include "support/photo.h"
#include "support/pictures.h"

namespace picture_test {

namespace {

constexpr int kRgb = 0, kRle4 = 2;  // the compression of an uncompressed and an RLE4 bitmap

// One row of indices as RLE8 or RLE4: runs of three or more as runs, the rest as literal
// stretches (or single-pixel runs, which are shorter than a literal of one or two).
void EncodeRleRow(const uchar* indices, int width, bool rle4, QByteArray& out) {
    // Worked RLE8 row 5 5 5 1 2 7 7 7. The run of three gives 03 05. The stretch 1 2 has only two
    // pixels, so it goes out as 01 01 and 01 02. The last three give 03 07.
    int x = 0;
    // The length of the run of equal indices starting at `at`. It never passes the row's end and
    // is capped at 255, because a run's count is one byte.
    const auto runAt = [&](int at) {
        int n = 1;
        while (at + n < width && n < 255 && indices[at + n] == indices[at]) ++n;
        return n;
    };
    while (x < width) {
        const int run = runAt(x);
        // Fewer than three pixels left are coded as runs, even when they differ, because a literal
        // needs at least three pixels. The count is clamped to what remains of the row.
        if (run >= 3 || width - x < 3) {
            const int n = std::min(run, width - x);
            out += char(n);
            // In RLE4 a run's byte gives two indices that alternate, so both nibbles get the same
            // index to repeat one colour.
            out += char(rle4 ? indices[x] << 4 | indices[x] : indices[x]);
            x += n;
            continue;
        }
        // A literal stretch grows until a run of three or more starts, the row ends or it reaches
        // 255 pixels.
        int end = x;
        while (end < width && end - x < 255 && runAt(end) < 3) ++end;
        const int n = end - x;
        // A stretch of one or two pixels cannot be a literal, so each of its pixels goes out as a
        // run of one; in RLE4 only the high nibble is used.
        if (n < 3) {
            for (; x < end; ++x)
                out += QByteArray{"\x01"} + char(rle4 ? indices[x] << 4 : indices[x]);
            continue;
        }
        // A literal is a zero escape byte, then the count of pixels (not of bytes), then the
        // indices.
        out += '\0';
        out += char(n);
        QByteArray literal;
        // RLE4 packs two pixels per byte. Even positions start a new byte in the high nibble, and
        // odd ones are ORed into the low nibble of the last byte.
        for (int i = 0; i < n; ++i) {
            if (!rle4) {
                literal += char(indices[x + i]);
            } else if (i % 2 == 0) {
                literal += char(indices[x + i] << 4);
            } else {
                literal[literal.size() - 1] = char(quint8(literal.back()) | indices[x + i]);
            }
        }
        // Literal data must end on a two-byte boundary, so an odd byte count gets a pad byte. For
        // example, five RLE4 pixels take three bytes plus one pad byte.
        if (literal.size() % 2) literal += '\0';
        out += literal;
        x = end;
    }
}

}  // namespace

QByteArray BmpFile(const QImage& picture, int bits, int header, bool topDown,
                   const std::vector<QRgb>& palette) {
    const int width = picture.width(), height = picture.height();
    // Only depths of 8 bits or fewer carry a colour table, and it always has 1 << bits entries,
    // e.g. 16 for 4 bits. Entries beyond `palette` are written as zero.
    const int colours = bits <= 8 ? 1 << bits : 0;
    // Each row is padded to a multiple of four bytes. Width 3 at 24 bits is 9 bytes of pixels, and
    // (72 + 31) / 32 * 4 = 12 bytes are stored.
    const int stride = (width * bits + 31) / 32 * 4;
    // Pixel data starts after the 14-byte file header, the info header and the colour table.
    const int pixels = 14 + header + 4 * colours;
    QByteArray b(pixels + stride * height, '\0');
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, quint32(b.size()));
    Put32(b, 10, quint32(pixels));
    Put32(b, 14, quint32(header));
    Put32(b, 18, quint32(width));
    Put32(b, 22, quint32(topDown ? -height : height));
    Put16(b, 26, 1);
    Put16(b, 28, quint32(bits));
    Put32(b, 34, quint32(stride * height));
    if (header >= 108) {  // the colour masks of a V4 or V5 header, and sRGB
        Put32(b, 54, 0x00ff0000u);
        Put32(b, 58, 0x0000ff00u);
        Put32(b, 62, 0x000000ffu);
        Put32(b, 66, bits == 32 ? 0xff000000u : 0u);
        Put32(b, 70, 0x73524742u);
    }
    for (int i = 0; i < colours; ++i) {
        const QRgb c = i < int(palette.size()) ? palette[std::size_t(i)] : 0u;
        // Each table entry is written with its alpha bits cleared.
        Put32(b, 14 + header + 4 * i, c & 0xffffffu);
    }
    for (int y = 0; y < height; ++y) {
        // Picture row y lands on file row y when top-down, otherwise on height - 1 - y, so the
        // first stored row is the picture's bottom.
        const int at = pixels + stride * (topDown ? y : height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const QRgb c = picture.pixel(x, y);
            if (bits > 8) {
                const int p = at + x * bits / 8;
                b[p] = char(qBlue(c));
                b[p + 1] = char(qGreen(c));
                b[p + 2] = char(qRed(c));
                if (bits == 32) b[p + 3] = char(0xff);
                continue;
            }
            // The search forces alpha to opaque, so palette entries must be opaque to match. A
            // miss records a test failure.
            const auto found = std::find(palette.begin(), palette.end(), c | 0xff000000u);
            EXPECT_NE(found, palette.end()) << "colour not in the palette";
            const int index = int(found - palette.begin());
            const int bit = x * bits;  // the leftmost pixel in the high bits
            // At 4 bits, x = 2 gives bit 8, byte 1, shift 4 (the high nibble), and x = 3 gives bit
            // 12, byte 1, shift 0.
            b[at + bit / 8] = char(quint8(b[at + bit / 8]) | index << (8 - bits - bit % 8));
        }
    }
    return b;
}

QByteArray BmpFile(const QImage& picture, const BmpStorage& s) {
    const int width = picture.width(), height = picture.height();
    // The table is the picture's own, so its entry count (not 1 << bits) sets the pixel offset.
    // The same count is written into the colours-used field at 46.
    const int colours = s.bits <= 8 ? int(picture.colorCount()) : 0;
    const int pixels = 14 + s.header + 4 * colours;
    // Only the headers and table are allocated here. Rows are appended and the length written
    // last, because RLE rows have no fixed size.
    QByteArray b(pixels, '\0');
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 10, quint32(pixels));
    Put32(b, 14, quint32(s.header));
    Put32(b, 18, quint32(width));
    Put32(b, 22, quint32(s.topDown ? -height : height));
    Put16(b, 26, 1);
    Put16(b, 28, quint32(s.bits));
    Put32(b, 30, quint32(s.compression));
    Put32(b, 46, quint32(colours));
    for (int i = 0; i < colours; ++i) Put32(b, 14 + s.header + 4 * i, picture.color(i) & 0xffffffu);
    const int stride = (width * s.bits + 31) / 32 * 4;
    for (int i = 0; i < height; ++i) {
        const int y = s.topDown ? i : height - 1 - i;
        const uchar* line = picture.constScanLine(y);
        if (s.compression != kRgb) {
            EncodeRleRow(line, width, s.compression == kRle4, b);
            // Every row but the last ends with an end-of-line code. The last row gets one only
            // when endCode is off; when it is on, the end-of-bitmap code closes it. With two rows
            // and endCode, the stream is row, 00 00, row, 00 01.
            if (i < height - 1 || !s.endCode) b += QByteArray("\0\0", 2);
            continue;
        }
        QByteArray row(stride, '\0');
        for (int x = 0; x < width; ++x) {
            if (s.bits > 8) {
                // RGB32 scan lines hold one QRgb per pixel, read directly.
                const QRgb c = reinterpret_cast<const QRgb*>(line)[x];
                const int p = x * s.bits / 8;
                row[p] = char(qBlue(c));
                row[p + 1] = char(qGreen(c));
                row[p + 2] = char(qRed(c));
                if (s.bits == 32) row[p + 3] = char(x % 251);  // no alpha: must be ignored
                continue;
            }
            const int bit = x * s.bits;  // the leftmost pixel in the high bits
            // Format_Indexed8 holds one index per byte; the indices are packed high bits first, as
            // in the palette-taking BmpFile.
            row[bit / 8] = char(quint8(row[bit / 8]) | line[x] << (8 - s.bits - bit % 8));
        }
        b += row;
    }
    if (s.compression != kRgb && s.endCode) b += QByteArray("\0\1", 2);
    Put32(b, 2, quint32(b.size()));
    return b;
}

QImage TestPicture(int width, int height, int bits) {
    // A fixed seed makes every call with the same arguments give the same picture.
    quint32 seed = 2463534242u;
    const auto next = [&] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    if (bits > 8) {
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                // Up to 47 levels of noise are added to gradients across x and y, wrapped into
                // 0..255.
                const int n = int(next() % 48);
                row[x] = qRgb((x * 200 / width + n) % 256, (y * 200 / height + n) % 256,
                              (x + y + n) % 256);
            }
        }
        return image;
    }
    const int colours = 1 << bits;
    // Every palette depth uses Format_Indexed8 with 1 << bits colours, e.g. 2 for 1 bit.
    QImage image(width, height, QImage::Format_Indexed8);
    image.setColorCount(colours);
    for (int i = 0; i < colours; ++i)
        image.setColor(i, qRgb(i * 37 % 256, 255 - i * 11 % 256, i * 5));
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < width; ++x)
            row[x] = uchar((next() % 3 == 0 ? next() : unsigned(x / 9 + y / 4)) % colours);
    }
    return image;
}

QByteArray RleBitmap(int compression, const QByteArray& stream) {
    // Compression 1 gives 8 bits and 256 colours; any other value gives 4 bits and 16 colours.
    const int bits = compression == 1 ? 8 : 4, colours = 1 << bits;
    const int pixels = 14 + 40 + 4 * colours;
    QByteArray b(pixels, '\0');
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 10, quint32(pixels));
    // A 40-byte header and a positive height of 32 make the stream's first line the bottom row.
    Put32(b, 14, 40);
    Put32(b, 18, 32);
    Put32(b, 22, 32);
    Put16(b, 26, 1);
    Put16(b, 28, quint32(bits));
    Put32(b, 30, quint32(compression));
    // The image-size field holds the stream's length.
    Put32(b, 34, quint32(stream.size()));
    for (int i = 0; i < colours; ++i)
        Put32(b, 54 + 4 * i, i == 0 ? 0x20b040u : i == 1 ? 0xd02010u : 0x808080u);
    b += stream;
    Put32(b, 2, quint32(b.size()));
    return b;
}

}  // namespace picture_test

// ---- The bitmap kind's row (kindfixture.h) ----------------------------------------------------

namespace picture_test {

// Each call encodes the picture anew, so every damaged case cuts its own copy.
QByteArray Bmp() {
    return testing_support::Encoded(testing_support::PhotoLike(40, 30), "bmp");
}

const KindFixture& BmpKind() {
    using testing_support::Encoded;
    using testing_support::PhotoLike;
    using testing_support::Solid;
    // The row is built once, on the first call, and then shared by reference; its lambdas make
    // bytes only when a test calls them. The budget cases use 100x100 pictures of 10000 pixels,
    // which a budget of 10000 must load and one of 9999 must refuse.
    static const KindFixture row{
        .extension = "bmp",
        .sample = [] { return Encoded(SamplePicture(), "bmp"); },
        .whole = Bmp,
        .damaged =
            {
                {"missing.bmp", nullptr},
                {"half.bmp", [] { return Bmp().left(Bmp().size() / 2); }},
                {"one_short.bmp", [] { return Bmp().left(Bmp().size() - 1); }},
                {"bad_offset.bmp",
                 [] { return Bmp().replace(10, 4, QByteArray("\xff\xff\xff\x00", 4)); }},
                {"png_inside.bmp", [] { return Encoded(Solid(8, 8, 0xff00ff00u), "png"); }},
            },
        .cuts = {{.name = "bmp", .bytes = Bmp, .mayLack = 0},
                 {.name = "bmp, top-down V5",
                  .bytes = [] { return BmpFile(PhotoLike(40, 30), 24, 124, true); },
                  .mayLack = 0}},
        .declared = {{.name = "bmp", .bytes = Bmp, .width = 40, .height = 30},
                     {.name = "bmp top-down",
                      .bytes = [] { return BmpFile(PhotoLike(40, 30), 24, 40, true); },
                      .width = 40,
                      .height = 30}},
        .budgets =
            {
                {.name = "bmp_at",
                 .file = "a.bmp",
                 .bytes = [] { return Encoded(Solid(100, 100, 0xff20a040u), "bmp"); },
                 .budget = 10000,
                 .loads = true},
                {.name = "bmp_over",
                 .file = "a.bmp",
                 .bytes = [] { return Encoded(Solid(100, 100, 0xff20a040u), "bmp"); },
                 .budget = 9999,
                 .loads = false},
                {.name = "bmp_top_down_over",
                 .file = "a.bmp",
                 .bytes = [] { return BmpFile(Solid(100, 100, 0xff20a040u), 24, 40, true); },
                 .budget = 9999,
                 .loads = false},
            },
        // An RLE bitmap too, which the strip reader reads.
        .data = {{"good.bmp", Bmp},
                 {"rle.bmp",
                  [] {
                      // The RLE8 stream is given byte by byte, and RleBitmap wraps it in a 32x32
                      // file.
                      return RleBitmap(1,
                                       QByteArray("\x04\x01\x00\x02\x05\x0a\x03\x01\x00\x01", 10));
                  }}},
    };
    return row;
}

}  // namespace picture_test
