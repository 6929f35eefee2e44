#include <gtest/gtest.h>

#include <QImageReader>
#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "files/loadimage.h"
#include "loadfixture.h"
#include "picture/import.h"
#include "support/exactfit.h"
#include "support/icofixture.h"
#include "support/photo.h"
#include "support/pictures.h"
#include "support/qtprint.h"

// Where a picture loaded onto the canvas lands and how it is fitted: the bands it leaves, the
// canvas pixels it covers, one area average, thin pictures, and icons over the key colour. What
// one kind's reading gives on the canvas is in that kind's tests (tests/picture/).
namespace {

using editor::RGB;
using load_test::BlockColor;
using load_test::Blocks;
using load_test::ImportTest;
using load_test::kMarker;
using picture_test::Art;
using picture_test::Icon16;
using picture_test::Symbol;
using testing_support::Encoded;
using testing_support::ExactCanvas;
using testing_support::ExactFit;
using testing_support::ExactPixel;
using testing_support::LevelsOff;
using testing_support::PhotoLike;
using testing_support::SizeName;
using testing_support::Solid;

// ---- Placement -----------------------------------------------------------------------------

// A picture twice the canvas's width lands halved, pixel for pixel, in the middle rows; the
// bands above and below keep what the canvas showed.
TEST_F(ImportTest, WidePictureFillsRows8To23AndLeavesTheBands) {
    ASSERT_TRUE(Load(Write(QStringLiteral("wide.bmp"), Encoded(Blocks(64, 32), "bmp"))));
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const qint64 want = y >= 8 && y < 24 ? editor::FromQRgb(BlockColor(x, y - 8)) : kMarker;
            ASSERT_EQ(Pixel(x, y), want) << x << "," << y;
        }
    }
}

TEST_F(ImportTest, TallPictureIsCentredHorizontally) {
    ASSERT_TRUE(Load(Write(QStringLiteral("tall.bmp"), Encoded(Blocks(32, 64), "bmp"))));
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const qint64 want = x >= 8 && x < 24 ? editor::FromQRgb(BlockColor(x - 8, y)) : kMarker;
            ASSERT_EQ(Pixel(x, y), want) << x << "," << y;
        }
    }
}

// Which canvas rows and columns a picture covers: a canvas pixel belongs to the picture when
// its centre lies inside the unrounded fit. A 33x32 picture starts at y = -0.5 of its source
// square, i.e. at canvas y = 0.48, so its bands are thinner than half a pixel and it covers
// every row; a 48x32 one at y = 5.33, covering rows 5..26.
struct Coverage {
    const char* name;
    QSize size;
    QPoint first, last;  // the covered canvas pixels: top-left and bottom-right, inclusive
};

void PrintTo(const Coverage& c, std::ostream* os) {
    *os << c.size.width() << "x" << c.size.height() << " covers " << c.first.x() << ","
        << c.first.y() << " to " << c.last.x() << "," << c.last.y();
}

class CoverageTest : public ImportTest, public ::testing::WithParamInterface<Coverage> {};

TEST_P(CoverageTest, SolidPictureCoversExactlyItsFit) {
    const Coverage c = GetParam();
    const QRgb red = qRgb(220, 0, 0);
    ASSERT_TRUE(Load(Write(QStringLiteral("p.bmp"),
                           Encoded(Solid(c.size.width(), c.size.height(), red), "bmp"))));
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool in = QRect(c.first, c.last).contains(x, y);
            ASSERT_EQ(Pixel(x, y), in ? editor::FromQRgb(red) : kMarker) << x << "," << y;
        }
    }
}

const Coverage kCoverages[] = {
    {.name = "w33x32", .size = {33, 32}, .first = {0, 0}, .last = {31, 31}},
    {.name = "w32x33", .size = {32, 33}, .first = {0, 0}, .last = {31, 31}},
    {.name = "w48x32", .size = {48, 32}, .first = {0, 5}, .last = {31, 26}},
    {.name = "w16x8_enlarged", .size = {16, 8}, .first = {0, 8}, .last = {31, 23}},
    {.name = "w1x4_thin", .size = {1, 4}, .first = {12, 0}, .last = {19, 31}},
    {.name = "w2000x1000_large", .size = {2000, 1000}, .first = {0, 8}, .last = {31, 23}},
};

INSTANTIATE_TEST_SUITE_P(Sizes, CoverageTest, ::testing::ValuesIn(kCoverages),
                         [](const auto& row) { return std::string(row.param.name); });

// A picture the size of the canvas is copied exactly: no blur, no half-pixel shift.
TEST_F(ImportTest, CanvasSizedPictureIsCopiedPixelForPixel) {
    const QImage picture = Blocks(64, 64).scaled(32, 32);  // 32x32 of 1x1 blocks
    ASSERT_TRUE(Load(Write(QStringLiteral("same.bmp"), Encoded(picture, "bmp"))));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(Pixel(x, y), editor::FromQRgb(picture.pixel(x, y))) << x << "," << y;
}

// A large picture is averaged, not sampled: one white column in four, shrunk 16 times, gives a
// quarter grey everywhere. Bilinear sampling would blend two neighbours and give half grey.
TEST_F(ImportTest, LargePictureIsAveraged) {
    QImage stripes(512, 512, QImage::Format_RGB32);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            stripes.setPixel(x, y, x % 4 == 0 ? 0xffffffffu : 0xff000000u);
    ASSERT_TRUE(Load(Write(QStringLiteral("stripes.bmp"), Encoded(stripes, "bmp"))));
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const int red = int(Pixel(x, y) & 0xff);
            ASSERT_NEAR(red, 64, 4) << x << "," << y;
        }
    }
}

// ---- Icons ---------------------------------------------------------------------------------

TEST_F(ImportTest, IconSitsTopLeftOverTheKeyColourAndComesBackAfterCls) {
    ASSERT_TRUE(Load(Write(QStringLiteral("small.ico"), Icon16())));
    const qint64 key = editor::ResolveRGB(ed.TransColor);
    auto check = [&](const char* when) {
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const bool icon = x < 16 && y < 16 && !(x >= 12 && y >= 12);
                ASSERT_EQ(Pixel(x, y), icon ? RGB(200, 20, 30) : key)
                    << when << " " << x << "," << y;
            }
        }
    };
    check("after load");
    EXPECT_EQ(ed.picTarget.BackColor(), ed.TransColor);
    EXPECT_TRUE(ed.picTarget.HasPicture());
    ed.picTarget.PSet(3, 3, RGB(0, 0, 0));
    ed.picTarget.Cls();
    check("after Cls");
    // The edit view shows the canvas.
    EXPECT_EQ(ed.picEdit.Point(12 * 2 + 6, 12 * 2 + 6), RGB(200, 20, 30));
    EXPECT_EQ(ed.picEdit.Point(12 * 13 + 6, 12 * 13 + 6), key);
}

// Partly transparent icon pixels are either shown or left to the key colour, never blended
// with it, so that saving the icon again gives a clean mask.
TEST_F(ImportTest, IconAlphaIsCutAtHalf) {
    const std::vector<Symbol> legend = {
        {.symbol = 'a', .raw = 0x00ff0000u, .expected = 0},            // alpha 0
        {.symbol = 'b', .raw = 0x7fff0000u, .expected = 0},            // alpha 127
        {.symbol = 'c', .raw = 0x80ff0000u, .expected = 0xffff0000u},  // alpha 128
        {.symbol = 'd', .raw = 0xffff0000u, .expected = 0xffff0000u},  // opaque
    };
    const Art art = {"abcd", "abcd", "abcd", "abcd"};
    const QByteArray icon = picture_test::IconFile(
        {picture_test::BitmapEntry(picture_test::BitmapFromArt(32, art, legend))});
    ASSERT_TRUE(Load(Write(QStringLiteral("alpha.ico"), icon)));
    const qint64 key = editor::ResolveRGB(ed.TransColor);
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(Pixel(0, y), key);
        EXPECT_EQ(Pixel(1, y), key);
        EXPECT_EQ(Pixel(2, y), RGB(255, 0, 0));
        EXPECT_EQ(Pixel(3, y), RGB(255, 0, 0));
    }
}

// ---- Thin pictures ------------------------------------------------------------------------

// A picture fitted thinner than a pixel fills the one row or column in which its middle falls
// (the canvas's middle, 16), with its own colours along its length: the first half of it red,
// the second blue.
struct ThinRow {
    int width, height;
};

void PrintTo(const ThinRow& r, std::ostream* os) {
    *os << r.width << "x" << r.height;
}

class ThinTest : public ImportTest, public ::testing::WithParamInterface<ThinRow> {};

TEST_P(ThinTest, ThinPictureDrawsOneRowOrColumn) {
    const ThinRow row = GetParam();
    const bool tall = row.height > row.width;
    const QRgb red = qRgb(220, 0, 0), blue = qRgb(0, 0, 220);
    QImage picture(row.width, row.height, QImage::Format_RGB32);
    for (int y = 0; y < row.height; ++y)
        for (int x = 0; x < row.width; ++x)
            picture.setPixel(x, y, (tall ? y < row.height / 2 : x < row.width / 2) ? red : blue);
    ASSERT_TRUE(Load(Write(QStringLiteral("thin.bmp"), Encoded(picture, "bmp"))));
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const int along = tall ? y : x, across = tall ? x : y;
            const qint64 want = across != 16 ? kMarker
                                : along < 16 ? editor::FromQRgb(red)
                                             : editor::FromQRgb(blue);
            ASSERT_EQ(Pixel(x, y), want) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ThinTest,
                         ::testing::Values(ThinRow{1, 5000}, ThinRow{5000, 1}, ThinRow{64, 1},
                                           ThinRow{1, 64}, ThinRow{1000, 10}, ThinRow{10, 1000},
                                           ThinRow{4, 200}, ThinRow{2, 66}),
                         [](const auto& row) {
                             return SizeName(row.param.width, row.param.height);
                         });

// ---- One resampling step -------------------------------------------------------------------

// Colour noise: every pixel differs from its neighbours, so that any blur or shift shows.
QImage Noise(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    quint32 seed = 99991;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            row[x] = 0xff000000u | seed >> 8;
        }
    }
    return image;
}

class FitAccuracyTest : public ImportTest, public ::testing::WithParamInterface<QSize> {};

// Each canvas pixel that the fitted picture covers fully is the exact area average of the
// picture over that pixel (ExactFit).
TEST_P(FitAccuracyTest, EveryFullyCoveredPixelIsTheExactAreaAverage) {
    const QSize size = GetParam();
    const int w = size.width(), h = size.height();
    const QImage picture = Noise(w, h);
    QString error;
    ASSERT_TRUE(Load(Write(QStringLiteral("noise.bmp"), Encoded(picture, "bmp")), &error))
        << error.toStdString();
    const ExactCanvas exact = ExactFit(picture);
    const double k = 32.0 / std::max(w, h);
    constexpr double kEps = 1e-9;
    int checked = 0, worst = 0;
    for (int cy = 0; cy < 32; ++cy) {
        for (int cx = 0; cx < 32; ++cx) {
            const ExactPixel& pixel = exact[std::size_t(cy)][std::size_t(cx)];
            if (!pixel.whole) continue;
            const std::array<double, 3> off = LevelsOff(ed.picTarget.Image().pixel(cx, cy), pixel);
            for (int c = 0; c < 3; ++c) {
                const int levels = int(std::ceil(off[std::size_t(c)] - kEps));
                worst = std::max(worst, levels);
                ASSERT_LE(levels, 1) << cx << "," << cy << " channel " << c;
            }
            ++checked;
        }
    }
    // Only the edge rows or columns that the picture covers in part are left out.
    EXPECT_GE(checked, 30 * std::min(32, int(std::floor(std::min(w, h) * k))));
    EXPECT_LE(worst, 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FitAccuracyTest,
                         ::testing::Values(QSize(33, 32), QSize(32, 33), QSize(64, 62),
                                           QSize(600, 400), QSize(6000, 4000), QSize(32, 32),
                                           QSize(64, 64), QSize(16, 16), QSize(128, 64),
                                           QSize(96, 96), QSize(8, 16)),
                         [](const auto& row) {
                             return SizeName(row.param.width(), row.param.height());
                         });

// ---- Pictures held in memory ----------------------------------------------------------------

// PNG, which no file of the table is, decodes by Qt's reader; placed, it covers its fit as a
// bitmap of the same pixels does.
TEST_F(ImportTest, PngDataIsFittedAsTheSameBitmapIs) {
    const QImage picture = PhotoLike(50, 20);
    const auto png = picture::DecodePictureData(Encoded(picture, "png"));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->size, QSize(50, 20));
    files::PlaceImage(ed, *png);
    const QImage fromPng = ed.picTarget.Image();
    ed.picTarget.Cls();
    ASSERT_TRUE(Load(Write(QStringLiteral("same.bmp"), Encoded(picture, "bmp"))));
    EXPECT_EQ(ed.picTarget.Image(), fromPng);
}

}  // namespace
