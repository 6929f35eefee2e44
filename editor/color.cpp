/*
 * Turns stored colour values into RGB: plain values keep their low 24 bits, the four system
 * colours the editor uses map to fixed values, and any other to black.
 */
#include "color.h"

namespace editor {

ColorValue ResolveRGB(ColorValue c) {
    if (!IsSystemColor(c)) return c & 0xffffffu;
    switch (c - kSystemColorBase) {
        case 3:
            return RGB(191, 205, 219);
        case 14:
            return RGB(255, 255, 255);
        case 15:
            return RGB(240, 240, 240);
        case 16:
            return RGB(160, 160, 160);
        default:
            return RGB(0, 0, 0);
    }
}

QRgb ToQRgb(ColorValue c) {
    const ColorValue v = ResolveRGB(c);
    return qRgb(int(v & 0xff), int(v >> 8 & 0xff), int(v >> 16 & 0xff));
}

}  // namespace editor
