/*
 * Draws test pictures and writes them as files through Qt's image writers into a QByteArray behind
 * a QBuffer. The noise comes from a fixed seed, so every call gives the same pixels.
 */
#include "support/pictures.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <cmath>

namespace testing_support {

QByteArray Encoded(const QImage& image, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed save records a test failure but still returns whatever was written, possibly
    // nothing.
    EXPECT_TRUE(image.save(&buffer, format, quality)) << format;
    return bytes;
}

QImage Solid(int width, int height, QRgb color) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

QRgb Colour256(int i) {
    return qRgb(i, 255 - i, (i * 37) & 255);
}
QImage Noise256(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    quint32 seed = 777;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The seed's top byte picks the colour, 0 to 255; for 2, Colour256 gives qRgb(2, 253,
            // 74).
            image.setPixel(x, y, Colour256(int(seed >> 24)));
        }
    }
    return image;
}

// Appended piece by piece: GCC 12 at -O3 takes "w" + std::string for an overlapping copy and
// warns (-Wrestrict), wrongly.
std::string SizeName(long long width, long long height) {
    std::string name = "w";
    name += std::to_string(width);
    name += 'x';
    name += std::to_string(height);
    return name;
}

int LargestSquareSide(qint64 pixels) {
    // The floating square root can land one off for large counts, and the loops correct it: 10
    // pixels gives 3, since 4x4 is 16.
    int side = int(std::sqrt(double(pixels)));
    while (qint64(side + 1) * (side + 1) <= pixels) ++side;
    while (qint64(side) * side > pixels) --side;
    return side;
}

}  // namespace testing_support
