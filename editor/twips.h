#pragma once

#include <cmath>

// Twips, the unit of the window's design positions, the palette's arithmetic and the settings
// file: 1/1440 inch, taken as 15 to a pixel whatever the screen's density. Every conversion of
// the program goes through these, so a length means the same pixels wherever it is used.
namespace editor {

constexpr int kTwipsPerPixel = 15;

// To the nearest pixel, halves away from zero, the same rule on both sides of zero (−60 twips
// is −4 pixels, −22 is −1, −23 is −2). The caller keeps twips within the range of an int.
inline int TwipsToPixels(double twips) {
    return int(std::lround(twips / kTwipsPerPixel));
}

inline double PixelsToTwips(int pixels) {
    return double(pixels) * kTwipsPerPixel;
}

}  // namespace editor
