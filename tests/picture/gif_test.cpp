#include <gtest/gtest.h>

#include <QImage>

#include "support/giffixture.h"
#include "support/pictures.h"

// The GIF files the tests write: the import's GIF cases are in the tables of every kind
// (kinds_test.cpp) and in the loading onto the canvas (tests/files/loadimage_test.cpp).
namespace {

using picture_test::GifBytes;
using picture_test::OneColourGif;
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

}  // namespace
