/*
 * Works out, in doubles, what each pixel of the 32x32 canvas should hold when a picture is fitted
 * onto it. That value is the picture's area-weighted average over the pixel, along with whether
 * the pixel's centre and its whole square lie on the picture. LevelsOff then measures a canvas
 * pixel against that reference, channel by channel.
 */
#include "support/exactfit.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace testing_support {

ExactCanvas ExactFit(const QImage& image) {
    const QImage picture = image.convertToFormat(QImage::Format_RGB32);
    const int w = picture.width(), h = picture.height();
    // For 64x48, k = 0.5, left is 0, top is (64 - 48) / 2 * 0.5 = 4 and bottom is 28, so rows 0 to
    // 3 and 28 to 31 stay uncovered.
    const double k = 32.0 / std::max(w, h);
    const double left = w >= h ? 0 : (h - w) / 2.0 * k, top = w >= h ? (w - h) / 2.0 * k : 0;
    const double right = left + w * k, bottom = top + h * k;
    // kEps absorbs rounding, so a centre or edge falling on a boundary is judged as if it were
    // exact.
    constexpr double kEps = 1e-9;
    ExactCanvas canvas;
    for (int cy = 0; cy < 32; ++cy) {
        for (int cx = 0; cx < 32; ++cx) {
            ExactPixel& out = canvas[std::size_t(cy)][std::size_t(cx)];
            out.covered = cx + 0.5 > left + kEps && cx + 0.5 <= right + kEps &&
                          cy + 0.5 > top + kEps && cy + 0.5 <= bottom + kEps;
            out.whole = cx >= left - kEps && cx + 1 <= right + kEps && cy >= top - kEps &&
                        cy + 1 <= bottom + kEps;
            if (!out.covered) continue;
            // The canvas pixel's square is mapped back into picture coordinates and clipped to the
            // picture.
            const double x0 = std::max(0.0, (cx - left) / k),
                         x1 = std::min(1.0 * w, (cx + 1 - left) / k);
            const double y0 = std::max(0.0, (cy - top) / k),
                         y1 = std::min(1.0 * h, (cy + 1 - top) / k);
            double sum[3] = {}, area = 0;
            for (int sy = int(std::floor(y0)); sy < std::min(h, int(std::ceil(y1))); ++sy) {
                // Each source pixel is weighted by its overlap with that square, so partly covered
                // pixels count in proportion.
                const double wy = std::min(y1, sy + 1.0) - std::max(y0, double(sy));
                const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(sy));
                for (int sx = int(std::floor(x0)); sx < std::min(w, int(std::ceil(x1))); ++sx) {
                    const double weight = wy * (std::min(x1, sx + 1.0) - std::max(x0, double(sx)));
                    sum[0] += qRed(row[sx]) * weight;
                    sum[1] += qGreen(row[sx]) * weight;
                    sum[2] += qBlue(row[sx]) * weight;
                    area += weight;
                }
            }
            for (int c = 0; c < 3; ++c) out.rgb[c] = sum[c] / area;
        }
    }
    return canvas;
}

std::array<double, 3> LevelsOff(QRgb got, const ExactPixel& exact) {
    const int channels[3] = {qRed(got), qGreen(got), qBlue(got)};
    std::array<double, 3> off;
    // For example, a red of 100 against an exact 98.5 is 1.5 off.
    for (std::size_t c = 0; c < 3; ++c) off[c] = std::abs(channels[c] - exact.rgb[c]);
    return off;
}

}  // namespace testing_support
