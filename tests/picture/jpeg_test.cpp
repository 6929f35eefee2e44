#include "picture/jpeg.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QColorTransform>
#include <QImageReader>
#include <array>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "picture/import.h"
#include "picture/kinds.h"
#include "support/canvas.h"
#include "support/exactfit.h"
#include "support/jpegfixture.h"
#include "support/pictures.h"
#include "support/qtprint.h"

namespace {

using picture_test::ImportTest;
using picture_test::JpegBytes;
using picture_test::WithFrame;
using picture_test::WithOrientation;
using picture_test::WithProfile;
using testing_support::Encoded;
using testing_support::ExactCanvas;
using testing_support::ExactFit;
using testing_support::ExactPixel;
using testing_support::LargestSquareSide;
using testing_support::LevelsOff;
using testing_support::SizeName;
using testing_support::Solid;

// ---- Memory of a JPEG ----------------------------------------------------------------------

struct JpegMemoryRow {
    const char* name;
    int width, height;
    bool progressive;
    quint8 sampling;
    qint64 coefficientBytes;  // what the decoder keeps beside its output
};

// A JPEG read in more than one scan keeps every coefficient of the picture (2 bytes each, 64 for
// each 8x8 block of each component) until its last scan, whatever size it is scaled to. The
// check reckons them from the frame header; a baseline JPEG keeps none.
TEST(PictureCheck, JpegCoefficientMemory) {
    const QByteArray small = JpegBytes(Solid(16, 16, 0xff20a040u), true);
    const JpegMemoryRow rows[] = {
        // 1582 x 1582 blocks in each of three components.
        {"progressive_12649_1x1", 12649, 12649, true, 0x11, qint64(1582) * 1582 * 128 * 3},
        // Luma in 2x2 units: 1582 x 1582 blocks; chroma 791 x 791 each.
        {"progressive_12649_2x2", 12649, 12649, true, 0x22,
         qint64(1582) * 1582 * 128 + 2 * qint64(791) * 791 * 128},
        // Odd sizes round up to whole blocks: luma 126 x 125 of them, chroma 63 x 125 each.
        {"progressive_1001x999_2x1", 1001, 999, true, 0x21,
         qint64(126) * 125 * 128 + 2 * qint64(63) * 125 * 128},
        {"baseline_12649_1x1", 12649, 12649, false, 0x11, 0},
    };
    for (const JpegMemoryRow& row : rows) {
        QString error;
        const auto declared = picture::CheckWholePicture(
            QStringLiteral("jpg"),
            WithFrame(small, row.width, row.height, row.progressive, row.sampling), &error);
        ASSERT_TRUE(declared.has_value()) << row.name << ": " << error.toStdString();
        EXPECT_EQ(declared->decoderBytes, row.coefficientBytes) << row.name;
    }
}

// A file of a few hundred bytes that would make the decoder hold more than the memory budget
// is refused before it is decoded, under the pixel budget though it is: a progressive JPEG
// whose colour is not subsampled keeps 6 bytes of coefficients a pixel, so a square just over
// the budget's sixth.
TEST_F(ImportTest, JpegNeedingMoreThanTheMemoryBudgetIsRefused) {
    const int side = LargestSquareSide(picture::kMemoryBudget / 6) + 8;
    const QByteArray jpeg =
        WithFrame(JpegBytes(Solid(16, 16, 0xff20a040u), true), side, side, true, 0x11);
    ASSERT_LE(qint64(side) * side, picture::kPixelBudget);
    ASSERT_LT(jpeg.size(), 1024);
    QString error;
    EXPECT_FALSE(Decode(Write(QStringLiteral("a.jpg"), jpeg), &error).has_value());
    EXPECT_TRUE(error.contains(QStringLiteral("MiB"))) << error.toStdString();
    EXPECT_EQ(Pixel(16, 16), kMarker);
}

// ---- Large JPEGs --------------------------------------------------------------------------

TEST_F(ImportTest, LargeJpegLandsInItsRowsWithItsColour) {
    const QRgb blue = qRgb(30, 60, 200);
    ASSERT_TRUE(
        Load(Write(QStringLiteral("big.jpg"), Encoded(Solid(3000, 1500, blue), "jpg", 95))));
    for (int x = 0; x < 32; ++x) {
        EXPECT_EQ(Pixel(x, 7), kMarker);
        EXPECT_EQ(Pixel(x, 24), kMarker);
        for (int y = 8; y < 24; ++y) {
            const QRgb p = Pixel(x, y);
            ASSERT_NEAR(qRed(p), qRed(blue), 4) << x << "," << y;
            ASSERT_NEAR(qBlue(p), qBlue(blue), 4) << x << "," << y;
        }
    }
}

// ---- JPEGs to the level ----------------------------------------------------------------------

// Gradients under discs with sharp edges in saturated colours, the same for a size every time:
// the edges are where a decode at reduced scale, or a second resampling, shows.
QImage DiscsOverGradient(QSize size) {
    const int w = size.width(), h = size.height();
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = qRgb(x * 255 / w, y * 255 / h, 255 - (x + y) * 255 / (w + h));
    }
    quint32 seed = quint32(w * 31 + h);
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) / double(1 << 24);
    };
    for (int i = 0; i < 12; ++i) {
        const QRgb colour = qRgb(next() < 0.5 ? 0 : 255, next() < 0.5 ? 0 : 255, int(next() * 255));
        const double cx = next() * w, cy = next() * h, r = (0.03 + 0.15 * next()) * std::min(w, h);
        for (int y = std::max(0, int(cy - r)); y < std::min(h, int(cy + r) + 1); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = std::max(0, int(cx - r)); x < std::min(w, int(cx + r) + 1); ++x) {
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r) row[x] = colour;
            }
        }
    }
    return image;
}

struct JpegRow {
    QSize size;
    picture_test::Chroma chroma;
    bool progressive;
};

std::string JpegRowName(const JpegRow& row) {
    return SizeName(row.size.width(), row.size.height()) +
           (row.chroma == picture_test::Chroma::Whole ? "_444" : "_420") +
           (row.progressive ? "_progressive" : "_baseline");
}

void PrintTo(const JpegRow& row, std::ostream* out) {
    *out << JpegRowName(row);
}

std::vector<JpegRow> JpegRows() {
    std::vector<JpegRow> rows;
    for (const QSize size : {QSize(300, 600), QSize(1001, 999), QSize(2000, 1500),
                             QSize(3000, 2000), QSize(4001, 2999), QSize(6000, 4000)}) {
        for (const picture_test::Chroma chroma :
             {picture_test::Chroma::Whole, picture_test::Chroma::Subsampled}) {
            for (const bool progressive : {false, true})
                rows.push_back({size, chroma, progressive});
        }
    }
    return rows;
}

class JpegExactTest : public ImportTest, public ::testing::WithParamInterface<JpegRow> {};

// Every canvas pixel the picture covers is within 2 levels per channel of the exact average
// (ExactFit) of the JPEG's full decode, over the part of the pixel the picture covers; the
// pixels it does not cover keep what the canvas had.
TEST_P(JpegExactTest, EveryCoveredPixelIsWithinTwoLevelsOfTheFullDecode) {
    const JpegRow& row = GetParam();
    const QByteArray jpeg =
        picture_test::JpegFile(DiscsOverGradient(row.size), row.chroma, row.progressive);
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    const QImage full = reader.read();
    ASSERT_EQ(full.size(), row.size) << reader.errorString().toStdString();
    QString error;
    ASSERT_TRUE(Load(Write(QStringLiteral("picture.jpg"), jpeg), &error)) << error.toStdString();
    const ExactCanvas exact = ExactFit(full);
    double worst = 0;
    for (int cy = 0; cy < 32; ++cy) {
        for (int cx = 0; cx < 32; ++cx) {
            const ExactPixel& pixel = exact[std::size_t(cy)][std::size_t(cx)];
            if (!pixel.covered) {
                ASSERT_EQ(Pixel(cx, cy), kMarker) << cx << "," << cy;
                continue;
            }
            const std::array<double, 3> off = LevelsOff(Pixel(cx, cy), pixel);
            for (std::size_t c = 0; c < 3; ++c) {
                worst = std::max(worst, off[c]);
                EXPECT_LE(off[c], 2.0) << cx << "," << cy << " channel " << c;
            }
        }
    }
    RecordProperty("worst_levels_off", std::to_string(worst));
}

INSTANTIATE_TEST_SUITE_P(Pictures, JpegExactTest, ::testing::ValuesIn(JpegRows()),
                         [](const auto& row) { return JpegRowName(row.param); });

// ---- Upright pictures ----------------------------------------------------------------------

// The stored picture's quadrants a b / c d, and where each orientation shows them upright
// (top-left, top-right, bottom-left, bottom-right), as every viewer shows them: 2 mirrors, 3
// turns half round, 4 flips, 5 transposes, 6 turns a quarter clockwise, 7 transposes across the
// other diagonal, 8 turns a quarter anticlockwise.
struct OrientationRow {
    int orientation;
    const char* upright;
};

void PrintTo(const OrientationRow& r, std::ostream* os) {
    *os << "orientation " << r.orientation << ", upright " << r.upright;
}

const OrientationRow kOrientations[] = {{1, "abcd"}, {2, "badc"}, {3, "dcba"}, {4, "cdab"},
                                        {5, "acbd"}, {6, "cadb"}, {7, "dbca"}, {8, "bdac"}};

QRgb QuadrantColour(char quadrant) {
    switch (quadrant) {
        case 'a':
            return qRgb(220, 30, 30);
        case 'b':
            return qRgb(30, 200, 40);
        case 'c':
            return qRgb(30, 40, 220);
        default:
            return qRgb(230, 220, 30);
    }
}

class OrientationTest : public ImportTest,
                        public ::testing::WithParamInterface<std::tuple<OrientationRow, int>> {};

// Stored landscape, 2:1; a quarter turn makes it portrait. The larger one is decoded scaled
// down.
TEST_P(OrientationTest, JpegComesInUpright) {
    const auto [row, width] = GetParam();
    const int height = width / 2;
    QImage stored(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            stored.setPixel(x, y,
                            QuadrantColour("abcd"[(y < height / 2 ? 0 : 2) + (x >= width / 2)]));
    const QString name = Write(QStringLiteral("photo.jpg"),
                               WithOrientation(Encoded(stored, "jpg", 95), row.orientation));
    QString error;
    const std::optional<picture::ImportedPicture> picture = Decode(name, &error);
    ASSERT_TRUE(picture.has_value()) << error.toStdString();
    const bool turned = row.orientation >= 5;
    EXPECT_EQ(picture->size, turned ? QSize(height, width) : QSize(width, height));
    Place(*picture);

    // Quadrant centres on the canvas, and a point of the band beside the picture.
    const std::array<QPoint, 4> at =
        turned
            ? std::array<QPoint, 4>{QPoint(12, 8), QPoint(20, 8), QPoint(12, 24), QPoint(20, 24)}
            : std::array<QPoint, 4>{QPoint(8, 12), QPoint(24, 12), QPoint(8, 20), QPoint(24, 20)};
    for (int i = 0; i < 4; ++i) {
        const QRgb want = QuadrantColour(row.upright[i]);
        const QRgb got = Pixel(at[std::size_t(i)].x(), at[std::size_t(i)].y());
        EXPECT_NEAR(qRed(got), qRed(want), 24) << "corner " << i;
        EXPECT_NEAR(qGreen(got), qGreen(want), 24) << "corner " << i;
        EXPECT_NEAR(qBlue(got), qBlue(want), 24) << "corner " << i;
    }
    EXPECT_EQ(turned ? Pixel(2, 16) : Pixel(16, 2), kMarker);
}

INSTANTIATE_TEST_SUITE_P(Orientations, OrientationTest,
                         ::testing::Combine(::testing::ValuesIn(kOrientations),
                                            ::testing::Values(64, 512)),
                         [](const auto& row) {
                             return "orientation" +
                                    std::to_string(std::get<0>(row.param).orientation) + "_w" +
                                    std::to_string(std::get<1>(row.param));
                         });

// ---- Colour profiles -----------------------------------------------------------------------

struct ProfileRow {
    const char* name;
    QColorSpace::NamedColorSpace space;
};

void PrintTo(const ProfileRow& r, std::ostream* os) {
    *os << r.name;
}

class ProfileTest : public ImportTest, public ::testing::WithParamInterface<ProfileRow> {};

// A picture's colours are read in its own colour space and land in sRGB: the same stored values
// mean a more saturated colour in Display P3 or Adobe RGB than in sRGB.
TEST_P(ProfileTest, ColoursAreConvertedToSrgb) {
    const ProfileRow& row = GetParam();
    const QRgb stored = qRgb(40, 170, 70);
    const QColorSpace space(row.space);
    const QByteArray jpeg =
        WithProfile(Encoded(Solid(32, 32, stored), "jpg", 100), space.iccProfile());
    const QRgb want = space.transformationToColorSpace(QColorSpace::SRgb).map(stored);
    if (row.space != QColorSpace::SRgb) {
        ASSERT_GT(std::abs(qRed(want) - qRed(stored)) + std::abs(qGreen(want) - qGreen(stored)) +
                      std::abs(qBlue(want) - qBlue(stored)),
                  12)
            << "the profile must make a visible difference";
    }
    QString error;
    ASSERT_TRUE(Load(Write(QStringLiteral("photo.jpg"), jpeg), &error)) << error.toStdString();
    for (const QPoint p : {QPoint(0, 0), QPoint(16, 16), QPoint(31, 31)}) {
        const QRgb got = Pixel(p.x(), p.y());
        EXPECT_NEAR(qRed(got), qRed(want), 3) << row.name;
        EXPECT_NEAR(qGreen(got), qGreen(want), 3) << row.name;
        EXPECT_NEAR(qBlue(got), qBlue(want), 3) << row.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Spaces, ProfileTest,
                         ::testing::Values(ProfileRow{"display_p3", QColorSpace::DisplayP3},
                                           ProfileRow{"adobe_rgb", QColorSpace::AdobeRgb},
                                           ProfileRow{"srgb", QColorSpace::SRgb}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
