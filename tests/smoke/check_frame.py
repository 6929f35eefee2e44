#!/usr/bin/env python3
"""Checks an XWD screenshot of the editor's window (stdlib only): the first frame, or with
--line C1 R1 C2 R2 a black line drawn from canvas pixel (C1,R1) to (C2,R2), or with
--canvas R G B a canvas of that one colour, shown in every cell of the edit view."""
import struct
import sys

from layout import free_strip_x, title_height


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


GRID, WHITE, BLACK, BACK = (240, 240, 240), (255, 255, 255), (0, 0, 0), (255, 224, 192)
VIEW_X, VIEW_Y = 17, 53  # edit view drawing area: the view at (16,52) inside its 1-pixel frame
CANVAS_X, CANVAS_Y = 426, 64  # the actual-size canvas


def check_first_frame(width, rgb, expect):
    ox, oy = VIEW_X, VIEW_Y
    for i in range(32):
        expect(ox + 12 * i, oy + 5, GRID, "vertical grid line")
        expect(ox + 5, oy + 12 * i, GRID, "horizontal grid line")
        expect(ox + 12 * i + 6, oy + 12 * i + 6, WHITE, "cell")
    expect(ox + 383, oy + 100, WHITE, "no grid line at the right edge")
    expect(ox + 100, oy + 383, WHITE, "no grid line at the bottom edge")
    for x, y in [(426, 64), (457, 64), (426, 95), (457, 95), (440, 80)]:
        expect(x, y, WHITE, "canvas")
    expect(424, 80, BACK, "window background left of the canvas")
    expect(459, 80, BACK, "window background right of the canvas")
    expect(free_strip_x(width), title_height() // 2, (0, 128, 128),
           "title strip between the menu and close buttons")
    expect(9, 5, (0, 160, 160), "highlight behind the pencil button")
    return "first frame"


def check_line(rgb, expect, c1, r1, c2, r2):
    """A black line from canvas pixel (c1,r1) to (c2,r2) on a white canvas, both ends included:
    the canvas shows it, and every edit-view cell shows its canvas pixel."""
    black = 0
    for r in range(32):
        for c in range(32):
            shown = rgb(CANVAS_X + c, CANVAS_Y + r)
            expect(VIEW_X + 12 * c + 6, VIEW_Y + 12 * r + 6, shown, f"view cell ({c},{r})")
            if shown == BLACK:
                black += 1
            elif shown != WHITE:
                expect(CANVAS_X + c, CANVAS_Y + r, WHITE, "canvas off the line")
    expect(CANVAS_X + c1, CANVAS_Y + r1, BLACK, "canvas at the line's start")
    expect(CANVAS_X + c2, CANVAS_Y + r2, BLACK, "canvas at the line's end")
    want = max(abs(c2 - c1), abs(r2 - r1)) + 1
    if black != want:
        expect.failures.append(f"canvas shows {black} black pixels, the line has {want}")
    return "line"


def check_canvas(rgb, expect, colour):
    for r in range(32):
        for c in range(32):
            expect(CANVAS_X + c, CANVAS_Y + r, colour, "canvas")
            expect(VIEW_X + 12 * c + 6, VIEW_Y + 12 * r + 6, colour, "view cell")
    return "canvas"


def main():
    width, height, rgb = read_xwd(sys.argv[1])
    failures = []

    def expect(x, y, want, what):
        got = rgb(x, y)
        if got != want:
            failures.append(f"{what} at ({x},{y}): {got}, want {want}")

    expect.failures = failures
    if len(sys.argv) == 7 and sys.argv[2] == "--line":
        what = check_line(rgb, expect, *map(int, sys.argv[3:7]))
    elif len(sys.argv) == 6 and sys.argv[2] == "--canvas":
        what = check_canvas(rgb, expect, tuple(map(int, sys.argv[3:6])))
    else:
        what = check_first_frame(width, rgb, expect)
    if failures:
        print(f"FAIL ({what}):\n  " + "\n  ".join(failures[:20]))
        sys.exit(1)
    print(f"{what} {width}x{height} as expected")


if __name__ == "__main__":
    main()
