#pragma once

#include <QRgb>
#include <cstdint>

namespace editor {

// A colour as the editor stores it: below 0x80000000 an RGB value with red in the low byte,
// from 0x80000000 up a reference to a system colour that is resolved only when drawn.
using ColorValue = std::uint32_t;

constexpr ColorValue kSystemColorBase = 0x80000000u;

constexpr ColorValue RGB(int r, int g, int b) {
    return ColorValue(r & 0xff) | ColorValue(g & 0xff) << 8 | ColorValue(b & 0xff) << 16;
}
constexpr ColorValue SystemColor(int index) {
    return kSystemColorBase | ColorValue(index);
}
constexpr bool IsSystemColor(ColorValue c) {
    return c >= kSystemColorBase;
}

// The system colours the editor uses.
constexpr ColorValue kInactiveTitleBar = SystemColor(3);  // the key colour
constexpr ColorValue kWindow = SystemColor(14);
constexpr ColorValue kButtonFace = SystemColor(15);    // grid, second dither colour
constexpr ColorValue kButtonShadow = SystemColor(16);  // window frame

// The RGB a colour value stands for now (a system colour looked up, anything else as is).
ColorValue ResolveRGB(ColorValue c);

// Conversions to and from Qt's 0xAARRGGBB; a system colour is resolved first.
QRgb ToQRgb(ColorValue c);
constexpr ColorValue FromQRgb(QRgb q) {
    return RGB(qRed(q), qGreen(q), qBlue(q));
}

}  // namespace editor
