#pragma once

// The fit of a picture onto the 32x32 canvas worked out on its own, in doubles, pixel by pixel:
// what the tests of the fit's accuracy hold the canvas to.

#include <QImage>
#include <QRgb>
#include <array>

namespace testing_support {

// One canvas pixel of the exact fit of a picture, computed on its own in doubles.
struct ExactPixel {
    bool covered = false;  // its centre lies in the picture (on the first edge: outside)
    bool whole = false;    // the picture covers all of it
    double rgb[3] = {};    // the picture's average over the part of the pixel it covers
};
using ExactCanvas = std::array<std::array<ExactPixel, 32>, 32>;  // [y][x]

// The picture of w x h lies on [left, left + w k) x [top, top + h k) of the canvas,
// k = 32 / max(w, h), centred across its short side.
ExactCanvas ExactFit(const QImage& image);

// How far each channel of a canvas pixel is from the exact average, in levels.
std::array<double, 3> LevelsOff(QRgb got, const ExactPixel& exact);

}  // namespace testing_support
