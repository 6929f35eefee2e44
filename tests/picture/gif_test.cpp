#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>

#include "picture/import.h"
#include "support/canvas.h"
#include "support/giffixture.h"
#include "support/pictures.h"

// GIFs read onto the canvas, and the GIF files the tests write; the import's GIF cases are also
// in the tables of every kind (kinds_test.cpp, from the GIF fixture's row in giffixture.cpp) and
// in the loading onto the editor's canvas (tests/files/load*_test.cpp).
namespace {

using picture_test::GifBytes;
using picture_test::ImportTest;
using picture_test::OneColourGif;
using picture_test::WithoutClosingSubBlock;
using testing_support::Noise256;

// The GIFs the tests write are what they claim: Qt's decoder reads back the picture they were
// written from, also when the code table fills up and starts again.
TEST(PictureCheck, GifWriterMatchesTheDecoder) {
    const QImage picture = Noise256(100, 100);
    const QImage decoded = QImage::fromData(GifBytes(picture), "GIF");
    ASSERT_EQ(decoded.size(), picture.size());
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) ASSERT_EQ(decoded.pixel(x, y), picture.pixel(x, y));
    // One colour over 9 megapixels: the table fills up (at about 7.4) and starts again.
    const QRgb colour = qRgb(30, 140, 90);
    const QImage plain = QImage::fromData(OneColourGif(3000, 3000, colour), "GIF")
                             .convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(plain.size(), QSize(3000, 3000));
    for (int y = 0; y < 3000; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(plain.constScanLine(y));
        for (int x = 0; x < 3000; ++x) ASSERT_EQ(row[x], colour) << x << "," << y;
    }
}

// A GIF of 81 megapixels, within the pixel budget, loads: its decode (324 MB) is over Qt's
// own allocation limit.
TEST_F(ImportTest, LargeGifWithinTheBudgetsLoads) {
    constexpr int kSide = 9000;
    ASSERT_LE(qint64(kSide) * kSide, picture::kPixelBudget);
    ASSERT_GT(qint64(kSide) * kSide * 4, qint64(QImageReader::allocationLimit()) << 20);
    const QRgb colour = qRgb(30, 140, 90);
    QString error;
    ASSERT_TRUE(
        Load(Write(QStringLiteral("large.gif"), OneColourGif(kSide, kSide, colour)), &error))
        << error.toStdString();
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(Pixel(x, y), colour) << x << "," << y;
}

// A GIF without its closing sub-block whose data is cut short at a sub-block's end is still
// cut short.
TEST_F(ImportTest, UnclosedGifMissingDataIsRefused) {
    const QByteArray gif = WithoutClosingSubBlock(GifBytes(Noise256(64, 64)));
    // The header, the palette and the image descriptor, then the data's first sub-block only.
    const qsizetype data = 13 + 768 + 10 + 1;
    const QByteArray first = gif.left(data + 1 + quint8(gif[data]));
    EXPECT_FALSE(Load(Write(QStringLiteral("a.gif"), first)));
    EXPECT_FALSE(Load(Write(QStringLiteral("b.gif"), first + ';')));
    EXPECT_EQ(Pixel(16, 16), kMarker);
}
}  // namespace
