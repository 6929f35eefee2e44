#pragma once

// A drawing session as the undo benchmarks replay it: short pencil strokes of two to six cells,
// each cell a step from the one before, at random places in a random palette colour. The same
// seed gives the same session.
#include <QPoint>
#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "editor/color.h"

namespace bench {

struct Stroke {
    editor::ColorValue colour;
    std::vector<QPoint> cells;  // canvas pixels, in the order the pointer passes them
};

class Session {
  public:
    explicit Session(unsigned seed = 16) : rng_(seed) {}

    Stroke Next() {
        // The sixteen colours of the palette.
        static constexpr std::array<editor::ColorValue, 16> kColours{
            editor::RGB(0, 0, 0),       editor::RGB(128, 0, 0),     editor::RGB(0, 128, 0),
            editor::RGB(128, 128, 0),   editor::RGB(0, 0, 128),     editor::RGB(128, 0, 128),
            editor::RGB(0, 128, 128),   editor::RGB(192, 192, 192), editor::RGB(128, 128, 128),
            editor::RGB(255, 0, 0),     editor::RGB(0, 255, 0),     editor::RGB(255, 255, 0),
            editor::RGB(0, 0, 255),     editor::RGB(255, 0, 255),   editor::RGB(0, 255, 255),
            editor::RGB(255, 255, 255),
        };
        Stroke s{kColours[rng_() % 16], {}};
        QPoint p(int(rng_() % 32), int(rng_() % 32));
        for (int n = 2 + int(rng_() % 5); n > 0; --n) {
            s.cells.push_back(p);
            const int d = int(rng_() % 4);
            p = QPoint(std::clamp(p.x() + (d == 0) - (d == 1), 0, 31),
                       std::clamp(p.y() + (d == 2) - (d == 3), 0, 31));
        }
        return s;
    }

  private:
    std::mt19937 rng_;
};

}  // namespace bench
