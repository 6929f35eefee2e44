#pragma once

// A picture with the size and decode cost of a real photo, for the import tests and the
// import benchmark (which includes this folder also when the tests are not built).

#include <QImage>
#include <algorithm>

namespace testing_support {

// Noise over a gradient: a JPEG of it is as large and as slow to decode as a photo's.
inline QImage PhotoLike(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int n = int(seed >> 27);
            row[x] = qRgb(std::min(255, x * 200 / width + n), std::min(255, y * 200 / height + n),
                          std::min(255, 60 + (x + y) * 120 / (width + height) + n));
        }
    }
    return image;
}

}  // namespace testing_support
