#pragma once

#include <QImage>
#include <map>
#include <string>
#include <vector>

#include "editor/surface.h"

namespace testing_support {

// Renders a region of a surface as rows of characters through a legend (colour -> character);
// colours missing from the legend show as '?'. Lets a test state expected pixels as a picture.
inline std::vector<std::string> Grid(const editor::Surface& s,
                                     const std::map<editor::ColorValue, char>& legend, int x0 = 0,
                                     int y0 = 0, int w = -1, int h = -1) {
    if (w < 0) w = s.Width() - x0;
    if (h < 0) h = s.Height() - y0;
    std::vector<std::string> rows;
    for (int y = y0; y < y0 + h; ++y) {
        std::string row;
        for (int x = x0; x < x0 + w; ++x) {
            const auto it = legend.find(editor::ColorValue(s.Point(x, y)));
            row += it == legend.end() ? '?' : it->second;
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace testing_support
