#pragma once

#include <cstddef>
#include <cstdint>

// Pictures drawn from their SVG files when the program was built (resources/prerender.cpp), so
// that start-up shows its buttons without parsing or drawing a single SVG. Filled in by the
// generated drawn.cpp.
namespace resources::detail {

// A picture at one device size: premultiplied ARGB32, row after row.
struct Drawn {
    const char* name;
    int width, height;
    const std::uint32_t* pixels;
};
extern const Drawn kDrawn[];
extern const std::size_t kDrawnCount;

// The size each picture is drawn for, read from its SVG.
struct Natural {
    const char* name;
    int width, height;
};
extern const Natural kNatural[];
extern const std::size_t kNaturalCount;

}  // namespace resources::detail
