#!/usr/bin/env python3
"""Checks the editor's first frame in an XWD screenshot of its window (stdlib only)."""
import struct
import sys


def read_xwd(path):
    data = open(path, "rb").read()
    h = struct.unpack(">25I", data[:100])
    header_size, width, height = h[0], h[4], h[5]
    byte_order, bpp, bpl, ncolors = h[7], h[11], h[12], h[19]
    if bpp not in (24, 32):
        sys.exit(f"FAIL: unexpected {bpp} bits per pixel")
    step = bpp // 8
    start = header_size + ncolors * 12
    pixels = data[start:start + bpl * height]

    def rgb(x, y):
        o = y * bpl + x * step
        px = pixels[o:o + step]
        # LSB first: B, G, R (, X); MSB first: (X,) R, G, B
        return (px[2], px[1], px[0]) if byte_order == 0 else tuple(px[-3:])

    return width, height, rgb


def main():
    width, height, rgb = read_xwd(sys.argv[1])
    failures = []

    def expect(x, y, want, what):
        got = rgb(x, y)
        if got != want:
            failures.append(f"{what} at ({x},{y}): {got}, want {want}")

    grid, white, back = (240, 240, 240), (255, 255, 255), (255, 224, 192)
    ox, oy = 17, 53  # edit view drawing area: the view at (16,52) inside its 1-pixel frame
    for i in range(32):
        expect(ox + 12 * i, oy + 5, grid, "vertical grid line")
        expect(ox + 5, oy + 12 * i, grid, "horizontal grid line")
        expect(ox + 12 * i + 6, oy + 12 * i + 6, white, "cell")
    expect(ox + 383, oy + 100, white, "no grid line at the right edge")
    expect(ox + 100, oy + 383, white, "no grid line at the bottom edge")
    for x, y in [(426, 64), (457, 64), (426, 95), (457, 95), (440, 80)]:
        expect(x, y, white, "canvas")
    expect(424, 80, back, "window background left of the canvas")
    expect(459, 80, back, "window background right of the canvas")
    expect(width - 60, 20, (0, 128, 128), "title strip between the menu and close buttons")
    expect(9, 5, (0, 160, 160), "highlight behind the pencil button")
    if failures:
        print("FAIL:\n  " + "\n  ".join(failures))
        sys.exit(1)
    print(f"first frame {width}x{height} as expected")


main()
