#include "picture/bmp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "picture/import.h"
#include "picture/kinds.h"
#include "picture/reduce.h"
#include "support/bmpfixture.h"
#include "support/bmpstream.h"
#include "support/canvas.h"
#include "support/giffixture.h"
#include "support/icofixture.h"
#include "support/pictures.h"
#include "support/qtprint.h"
#include "support/slowfiles.h"

namespace {

using picture_test::BmpFile;
using picture_test::GifBytes;
using picture_test::ImportTest;
using picture_test::RleBitmap;
using testing_support::Colour256;

// Bitmaps written to a file and read in strips.
class StreamImportTest : public picture_test::BitmapFileTest {};

// ---- RLE streams that set few pixels -------------------------------------------------------

// Codes that set a few stretches of pixels here and there, and what they set: rows left
// blank by ends of line, rows and pixels jumped over, runs and literals. Pixels not set are
// index 0.
struct SparseRle {
    QByteArray codes;
    std::vector<std::uint8_t> indices;  // the picture's rows in stored order, index 0 unset
};

SparseRle MakeSparseRle(int width, int height, bool rle4, quint32 seed) {
    const auto next = [&] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    SparseRle rle{{}, std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height), 0)};
    const int colours = rle4 ? 16 : 256;
    int y = 0;
    while (y < height) {
        int x = 0;
        switch (next() % 4) {
            case 0:  // a blank row
                break;
            case 1: {  // straight down a few rows, at the same column
                const int dy = std::min(int(next() % 256), height - 1 - y);
                const int dx = std::min(int(next() % 256), width - 1);
                rle.codes += QByteArray("\0\2", 2) + char(dx) + char(dy);
                x = dx;
                y += dy;
                [[fallthrough]];
            }
            default: {  // a run somewhere along the row, then a literal after it
                const int to = int(next() % quint32(width));
                while (x < to) {
                    const int dx = std::min(255, to - x);
                    rle.codes += QByteArray("\0\2", 2) + char(dx) + '\0';
                    x += dx;
                }
                const int run = std::min(int(next() % 255) + 1, width - x);
                const int index = int(next() % quint32(colours - 1)) + 1;
                rle.codes += char(run);
                rle.codes += char(rle4 ? index << 4 | index : index);
                for (int i = 0; i < run; ++i) rle.indices[std::size_t(y) * width + x++] = index;
                const int literal = std::min(3 + int(next() % 3), width - x);
                if (literal >= 3) {
                    rle.codes += '\0';
                    rle.codes += char(literal);
                    QByteArray bytes;
                    for (int i = 0; i < literal; ++i) {
                        const int v = int(next() % quint32(colours));
                        rle.indices[std::size_t(y) * width + x++] = v;
                        if (!rle4) {
                            bytes += char(v);
                        } else if (i % 2 == 0) {
                            bytes += char(v << 4);
                        } else {
                            bytes[bytes.size() - 1] = char(quint8(bytes.back()) | v);
                        }
                    }
                    if (bytes.size() % 2) bytes += '\0';
                    rle.codes += bytes;
                }
            }
        }
        ++y;
        // The last rows are left to the end code.
        if (y >= height - 3) break;
        rle.codes += QByteArray("\0\0", 2);
    }
    rle.codes += QByteArray("\0\1", 2);
    return rle;
}

struct SparseRow {
    const char* name;
    int width, height;
    bool rle4, topDown;
};

// The fitted picture of a stream that sets only stretches of its rows, against every row given
// whole to the reducer: the rows and pixels no code set are colour 0.
TEST_F(StreamImportTest, RleThatSetsFewPixelsFitsAsItsWholeRowsDo) {
    const SparseRow rows[] = {
        {"wide", 5000, 300, false, false}, {"wide, top down", 4999, 301, false, true},
        {"tall", 7, 20000, false, false},  {"rle4", 3001, 200, true, false},
        {"small", 40, 30, true, true},
    };
    std::vector<QRgb> palette;
    for (int i = 0; i < 256; ++i) palette.push_back(qRgb(i * 37 % 256, 255 - i * 11 % 256, i * 5));
    for (const SparseRow& row : rows) {
        SCOPED_TRACE(row.name);
        const SparseRle rle = MakeSparseRle(row.width, row.height, row.rle4, 88172645u);
        const std::vector<QRgb> used(palette.begin(), palette.begin() + (row.rle4 ? 16 : 256));
        const QString path = Write(testing_support::RleBitmapFile(row.width, row.height, row.rle4,
                                                                  used, rle.codes, row.topDown));
        QString error;
        const std::optional<QImage> streamed = Stream(path, &error);
        ASSERT_TRUE(streamed.has_value()) << error.toStdString();

        const QSize size(row.width, row.height);
        picture::AreaReducer whole(picture::CanvasFit(size));
        std::vector<QRgb> line(std::size_t(row.width));
        for (int i = 0; i < row.height; ++i) {
            for (int x = 0; x < row.width; ++x)
                line[std::size_t(x)] = used[rle.indices[std::size_t(i) * row.width + x]];
            whole.AddRow(row.topDown ? i : row.height - 1 - i, line.data());
        }
        EXPECT_TRUE(picture_test::SamePixels(*streamed, whole.Result()));
    }
}

// A gigabyte of end-of-line codes took 15 seconds, code by code; a run of them now moves down
// all its rows at once, wherever the runs start and end: across the strips the stream is read
// in, past the picture's last row, before the end code, in RLE4 and top-down bitmaps.
TEST_F(StreamImportTest, RunsOfEndsOfLineFitAsTheirRowsDo) {
    struct Case {
        const char* what;
        int width, height;
        bool rle4, topDown;
        int every;      // a row of pixels every so many rows, the others only ended
        int extraEnds;  // ends of line after the last row
        bool endCode;   // the stream closes with an end of bitmap
        bool oddStart;  // the pixel data starts at an odd offset in the file
    };
    const Case cases[] = {
        {"runs across the read strips", 3, 400'000, false, false, 150'001, 0, true, false},
        {"more ends than rows", 5, 1000, false, false, 7, 500, true, false},
        {"a run right before the end code", 5, 1000, false, false, 600, 0, true, false},
        {"closed by ends of line alone", 5, 1000, false, false, 333, 0, false, false},
        {"RLE4, top down", 9, 5000, true, true, 1234, 0, true, false},
        {"pixel data at an odd offset", 4, 300'000, false, false, 99'999, 0, true, true},
        {"every row set", 4, 50, false, false, 1, 0, true, false},
    };
    const std::vector<QRgb> palette = {qRgb(10, 120, 200), qRgb(250, 40, 20), qRgb(30, 200, 60)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray codes;
        std::vector<std::uint8_t> indices(std::size_t(c.width) * std::size_t(c.height), 0);
        for (int row = 0; row < c.height; ++row) {
            if (row % c.every == 0) {  // the row's first pixels, in colour 1 or 2
                const int count = 1 + row % c.width;
                const std::uint8_t index = std::uint8_t(1 + row % 2);
                codes += char(count);
                codes += char(c.rle4 ? index << 4 | index : index);
                for (int x = 0; x < count; ++x) indices[std::size_t(row) * c.width + x] = index;
            }
            if (row + 1 < c.height || !c.endCode) codes += QByteArray(2, '\0');
        }
        codes += QByteArray(2 * c.extraEnds, '\0');
        if (c.endCode) codes += QByteArray("\0\1", 2);
        QByteArray file =
            testing_support::RleBitmapFile(c.width, c.height, c.rle4, palette, codes, c.topDown);
        if (c.oddStart) {  // one byte between the palette and the pixels
            const int pixels = 14 + 40 + 4 * int(palette.size());
            file.insert(pixels, '\0');
            file[10] = char(pixels + 1);
        }
        QString error;
        const std::optional<QImage> streamed = Stream(Write(file), &error);
        ASSERT_TRUE(streamed.has_value()) << error.toStdString();

        const QSize size(c.width, c.height);
        picture::AreaReducer whole(picture::CanvasFit(size));
        std::vector<QRgb> line(std::size_t(c.width));
        for (int i = 0; i < c.height; ++i) {
            for (int x = 0; x < c.width; ++x)
                line[std::size_t(x)] = palette[indices[std::size_t(i) * c.width + x]];
            whole.AddRow(c.topDown ? i : c.height - 1 - i, line.data());
        }
        EXPECT_TRUE(picture_test::SamePixels(*streamed, whole.Result()));
    }
}

// A few bytes that declare a billion rows, or a thousand rows a million pixels wide, with a
// pixel set here and there: they load, and show colour 0, the colour of nearly every pixel.
// (Row by row these took many seconds; the rows nobody sets are added at once.)
TEST_F(StreamImportTest, ATinyRleFileDeclaringAHugePictureLoads) {
    const QRgb background = qRgb(10, 120, 200), dot = qRgb(255, 255, 0);
    struct Row {
        const char* name;
        qint64 width, height;
        QByteArray codes;
    };
    QByteArray tall("\1\1\0\0", 4);  // one dot, then a few jumps of 255 rows
    for (int i = 0; i < 100; ++i) tall += QByteArray("\0\2\0\xff", 4);
    tall += QByteArray("\1\1\0\1", 4);
    QByteArray wide;  // one dot in each of a thousand rows, further right each time
    for (int i = 0; i < 1000; ++i)
        wide += QByteArray("\0\2", 2) + char(i % 256) + '\0' + QByteArray("\1\1\0\0", 4);
    wide += QByteArray("\0\1", 2);
    const Row rows[] = {
        {"a billion rows of one pixel", 1, 1'000'000'000, tall},
        {"a thousand rows of a million pixels", 1'000'000, 1000, wide},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Write(testing_support::RleBitmapFile(row.width, row.height, false, {background, dot},
                                             row.codes));
        QString error;
        const std::optional<picture::ImportedPicture> picture =
            picture::DecodePictureFile(*picture::FindPictureKind(QStringLiteral("picture.bmp")),
                                       dir.filePath(QStringLiteral("picture.bmp")), &error);
        ASSERT_TRUE(picture.has_value()) << error.toStdString();
        EXPECT_EQ(picture->size, QSize(int(row.width), int(row.height)));
        ASSERT_TRUE(picture->fitted);
        // The cells the picture covers show colour 0; the others nothing.
        const picture::GridFit fit = picture::CanvasFit(picture->size);
        ASSERT_EQ(picture->image.size(), fit.Cells());
        for (int y = 0; y < picture->image.height(); ++y) {
            for (int x = 0; x < picture->image.width(); ++x) {
                const bool covered =
                    x >= fit.x.first && x <= fit.x.last && y >= fit.y.first && y <= fit.y.last;
                const QRgb pixel = picture->image.pixel(x, y);
                if (covered) {
                    ASSERT_EQ(pixel, background) << x << "," << y;
                } else {
                    ASSERT_EQ(qAlpha(pixel), 0) << x << "," << y;
                }
            }
        }
    }
}

// ---- The completeness check ------------------------------------------------------------------

// RLE bitmaps end at their end code, not at a byte count.
TEST(PictureCheck, RleBitmapEndsAtItsEndCode) {
    // 4x2 RLE8: a run of 4 of index 1, end of line, a run of 4, end of bitmap.
    QByteArray bmp(14 + 40 + 8, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    picture_test::Put32(bmp, 10, 14 + 40 + 8);
    picture_test::Put32(bmp, 14, 40);
    picture_test::Put32(bmp, 18, 4);
    picture_test::Put32(bmp, 22, 2);
    picture_test::Put16(bmp, 26, 1);
    picture_test::Put16(bmp, 28, 8);
    picture_test::Put32(bmp, 30, 1);
    const QByteArray rle("\x04\x01\x00\x00\x04\x01\x00\x01", 8);
    EXPECT_TRUE(picture::CheckWholePicture(QStringLiteral("bmp"), bmp + rle).has_value());
    EXPECT_FALSE(picture::CheckWholePicture(QStringLiteral("bmp"), bmp + rle.left(5)).has_value());
}

// ---- Colours and layouts of bitmaps --------------------------------------------------------

// A palette picture shrunk to the canvas lands exactly as the same picture stored with 24 bits
// a pixel: a fine pattern of its colours on the left (blended by the shrinking), one colour on
// the right, which keeps that colour exactly. 60x45 shrinks by 32/60, so source and canvas
// pixels do not line up.
struct PaletteRow {
    const char* name;
    int bits;  // 1, 4 or 8 for a bitmap; 0 for a GIF
    std::vector<QRgb> palette;
};

void PrintTo(const PaletteRow& r, std::ostream* os) {
    *os << (r.bits ? std::to_string(r.bits) + "-bit bitmap" : std::string("GIF")) << ", "
        << r.palette.size() << " colours";
}

class PaletteTest : public ImportTest, public ::testing::WithParamInterface<PaletteRow> {};

TEST_P(PaletteTest, ShrunkPalettePictureKeepsItsColours) {
    const PaletteRow& row = GetParam();
    const int n = int(row.palette.size());
    const QRgb solid = row.palette.back();
    QImage picture(60, 45, QImage::Format_RGB32);
    for (int y = 0; y < 45; ++y)
        for (int x = 0; x < 60; ++x)
            picture.setPixel(x, y, x >= 30 ? solid : row.palette[std::size_t((x * 7 + y * 3) % n)]);
    const QString name = row.bits == 0 ? Write(QStringLiteral("p.gif"), GifBytes(picture))
                                       : Write(QStringLiteral("p.bmp"),
                                               BmpFile(picture, row.bits, 40, false, row.palette));
    ASSERT_TRUE(Load(Write(QStringLiteral("twin.bmp"), BmpFile(picture, 24, 40, false))));
    const QImage twin = canvas;
    Cls();
    ASSERT_TRUE(Load(name));
    EXPECT_EQ(Pixel(24, 16), solid);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(canvas.pixel(x, y), twin.pixel(x, y));
}

std::vector<QRgb> Palette(int n) {
    std::vector<QRgb> palette;
    for (int i = 0; i < n; ++i) palette.push_back(Colour256(i * 256 / n));
    palette[std::size_t(n - 1)] = 0xff760803u;
    return palette;
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, PaletteTest,
    ::testing::Values(
        PaletteRow{.name = "bmp1_blue_green", .bits = 1, .palette = {0xff0000ffu, 0xff00ff00u}},
        PaletteRow{.name = "bmp4", .bits = 4, .palette = Palette(16)},
        PaletteRow{.name = "bmp8", .bits = 8, .palette = Palette(256)},
        PaletteRow{.name = "gif", .bits = 0, .palette = Palette(256)}),
    [](const auto& row) { return std::string(row.param.name); });

// Bitmaps of every depth and header, stored bottom-up or top-down (negative height), land
// the right way up and the right way round.
class BmpLayoutTest : public ImportTest,
                      public ::testing::WithParamInterface<std::tuple<int, int, bool>> {};

TEST_P(BmpLayoutTest, LoadsTheRightWayUp) {
    const auto [bits, header, topDown] = GetParam();
    const QRgb a = qRgb(200, 30, 40), b = qRgb(20, 60, 220);
    auto colour = [&](int x, int y) { return y < 8 && x < 24 ? a : b; };
    QImage picture(32, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) picture.setPixel(x, y, colour(x, y));
    QString error;
    ASSERT_TRUE(Load(
        Write(QStringLiteral("p.bmp"), BmpFile(picture, bits, header, topDown, {a, b})), &error))
        << error.toStdString();
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(Pixel(x, y), colour(x, y)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Layouts, BmpLayoutTest,
                         ::testing::Combine(::testing::Values(1, 4, 8, 24, 32),
                                            ::testing::Values(40, 108, 124), ::testing::Bool()),
                         [](const auto& row) {
                             // Appended piece by piece, as the names of the thin pictures below.
                             std::string name = "bits";
                             name += std::to_string(std::get<0>(row.param));
                             name += "_header";
                             name += std::to_string(std::get<1>(row.param));
                             name += std::get<2>(row.param) ? "_top_down" : "_bottom_up";
                             return name;
                         });

// ---- RLE bitmaps ---------------------------------------------------------------------------

struct RleRow {
    const char* name;
    int compression;
    QByteArray stream;
    std::vector<QRect> red;  // the pixels the stream sets to colour 1; every other is colour 0
};

void PrintTo(const RleRow& r, std::ostream* os) {
    *os << (r.compression == 1 ? "RLE8" : "RLE4") << ", " << r.stream.size() << " bytes, "
        << r.red.size() << " red rectangles";
}

class RleTest : public ImportTest, public ::testing::WithParamInterface<RleRow> {};

// Every pixel an RLE stream does not set shows palette colour 0, the same at every load: the
// decoder must not leave them as whatever its memory held.
TEST_P(RleTest, PixelsTheStreamSkipsArePaletteColourZero) {
    const RleRow& row = GetParam();
    const QString name = Write(QStringLiteral("rle.bmp"), RleBitmap(row.compression, row.stream));
    for (int load = 0; load < 3; ++load) {
        Cls();
        QString error;
        ASSERT_TRUE(Load(name, &error)) << error.toStdString();
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const bool red = std::any_of(row.red.begin(), row.red.end(),
                                             [&](const QRect& r) { return r.contains(x, y); });
                ASSERT_EQ(Pixel(x, y), red ? qRgb(0xd0, 0x20, 0x10) : qRgb(0x20, 0xb0, 0x40))
                    << row.name << " " << x << "," << y << " load " << load;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, RleTest,
    ::testing::Values(
        RleRow{"rle8_ends_at_once", 1, QByteArray("\x00\x01", 2), {}},
        RleRow{"rle4_ends_at_once", 2, QByteArray("\x00\x01", 2), {}},
        // Four red pixels on the bottom row, a jump 5 right and 10 up, three more, the end.
        RleRow{"rle8_jump",
               1,
               QByteArray("\x04\x01\x00\x02\x05\x0a\x03\x01\x00\x01", 10),
               {QRect(0, 31, 4, 1), QRect(9, 21, 3, 1)}},
        RleRow{"rle4_jump",
               2,
               QByteArray("\x04\x11\x00\x02\x05\x0a\x03\x11\x00\x01", 10),
               {QRect(0, 31, 4, 1), QRect(9, 21, 3, 1)}},
        // Two rows closed by end of line, then the end.
        RleRow{"rle8_two_rows",
               1,
               QByteArray("\x20\x01\x00\x00\x02\x01\x00\x01", 8),
               {QRect(0, 31, 32, 1), QRect(0, 30, 2, 1)}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
