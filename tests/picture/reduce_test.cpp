#include "picture/reduce.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/bmpfixture.h"
#include "support/icofixture.h"

namespace {

using picture_test::TestPicture;

// ---- Reduction ---------------------------------------------------------------------------

// Rows may arrive in any order and in any grouping: the sums are exact.
TEST(AreaReducer, RowOrderDoesNotMatter) {
    const QImage picture = TestPicture(97, 61, 24);
    const QSize fit(32, 20);
    picture::AreaReducer backwards(QSize(97, 61), fit);
    for (int y = 60; y >= 0; --y)
        backwards.AddRow(y, reinterpret_cast<const QRgb*>(picture.constScanLine(y)));
    EXPECT_TRUE(picture_test::SamePixels(backwards.Result(), picture::ReduceImage(picture, fit)));
}

// Rows given in part over a fill colour, or as runs of one colour, count as the same rows
// given whole.
TEST(AreaReducer, PartRowsAndUniformRunsEqualWholeRows) {
    const QImage picture = TestPicture(97, 61, 24);
    const QRgb fill = qRgb(250, 3, 77);
    const QSize fit(32, 20);
    struct Part {
        const char* name;
        qint64 from, to;
    };
    const Part parts[] = {
        {"whole row", 0, 97},   {"nothing given", 40, 40},     {"left edge", 0, 1},
        {"right edge", 96, 97}, {"inside one column", 10, 11}, {"across columns", 5, 70},
    };
    for (const Part& part : parts) {
        SCOPED_TRACE(part.name);
        QImage expected = picture.copy();
        picture::AreaReducer given(QSize(97, 61), fit);
        for (int y = 0; y < 61; ++y) {
            auto* row = reinterpret_cast<QRgb*>(expected.scanLine(y));
            for (int x = 0; x < 97; ++x) {
                if (x < part.from || x >= part.to) row[x] = fill;
            }
            given.AddRowOver(y, fill, reinterpret_cast<const QRgb*>(picture.constScanLine(y)),
                             part.from, part.to);
        }
        EXPECT_TRUE(picture_test::SamePixels(given.Result(), picture::ReduceImage(expected, fit)));
    }

    struct Run {
        const char* name;
        qint64 first, count;
    };
    const Run runs[] = {
        {"one row", 30, 1},    {"first rows", 0, 7},
        {"last rows", 50, 11}, {"across target rows", 13, 29},
        {"every row", 0, 61},  {"none", 20, 0},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        QImage expected = picture.copy();
        picture::AreaReducer reducer(QSize(97, 61), fit);
        for (int y = 0; y < 61; ++y) {
            if (y >= run.first && y < run.first + run.count) {
                std::fill_n(reinterpret_cast<QRgb*>(expected.scanLine(y)), 97, fill);
            } else {
                reducer.AddRow(y, reinterpret_cast<const QRgb*>(picture.constScanLine(y)));
            }
        }
        reducer.AddUniformRows(run.first, run.count, fill);
        EXPECT_TRUE(
            picture_test::SamePixels(reducer.Result(), picture::ReduceImage(expected, fit)));
    }
}

// Blocks that line up with the target's pixels give their own colours; a target pixel that
// straddles two source pixels gets each by its share of the area.
TEST(AreaReducer, AveragesByArea) {
    QImage blocks(6, 3, QImage::Format_RGB32);
    for (int x = 0; x < 6; ++x) {
        for (int y = 0; y < 3; ++y)
            blocks.setPixel(x, y, x < 3 ? qRgb(30, 60, 90) : qRgb(90, 0, 0));
    }
    const QImage halves = picture::ReduceImage(blocks, QSize(2, 1));
    EXPECT_EQ(halves.pixel(0, 0), qRgb(30, 60, 90));
    EXPECT_EQ(halves.pixel(1, 0), qRgb(90, 0, 0));
    // Three source columns into two: the middle one is split half and half.
    QImage three(3, 1, QImage::Format_RGB32);
    three.setPixel(0, 0, qRgb(0, 0, 0));
    three.setPixel(1, 0, qRgb(200, 100, 40));
    three.setPixel(2, 0, qRgb(100, 100, 100));
    const QImage two = picture::ReduceImage(three, QSize(2, 1));
    EXPECT_EQ(two.pixel(0, 0), qRgb(67, 33, 13));    // (0 * 2 + 200) / 3, rounded
    EXPECT_EQ(two.pixel(1, 0), qRgb(133, 100, 80));  // (200 + 100 * 2) / 3
}

// The reduction stays close to Qt's own smooth scaling, which the import used before.
TEST(AreaReducer, AgreesWithQtSmoothScaling) {
    const QImage picture = TestPicture(640, 480, 24);
    const QImage ours = picture::ReduceImage(picture, QSize(32, 24));
    const QImage qt = picture.scaled(32, 24, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 32; ++x) {
            const QRgb a = ours.pixel(x, y), b = qt.pixel(x, y);
            ASSERT_NEAR(qRed(a), qRed(b), 2) << x << "," << y;
            ASSERT_NEAR(qGreen(a), qGreen(b), 2) << x << "," << y;
            ASSERT_NEAR(qBlue(a), qBlue(b), 2) << x << "," << y;
        }
    }
}

}  // namespace
