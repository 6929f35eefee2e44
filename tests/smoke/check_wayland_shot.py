#!/usr/bin/env python3
"""Checks the editor's first frame on a PNG screenshot of a whole Weston output (stdlib only).

The compositor places the window where it likes, on a background of one colour, so the window
is found first: the bounding box of every pixel that is not the background.
usage: check_wayland_shot.py SHOT.png BACKGROUND_HEX
Exits with 2 while the shell has not painted the background yet (no corner of the output shows
it): the screenshot came too early.
"""
import struct
import sys
import zlib

from layout import free_strip_x, layout, title_height


def read_png(path):
    """(width, height, rgb(x, y)) for an 8-bit RGB or RGBA, non-interlaced PNG."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"FAIL: {path} is not a PNG")
    pos, idat, header = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        sys.exit(f"FAIL: unexpected PNG format (depth {depth}, colour type {colour})")
    step = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(idat))
    stride = width * step
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - step] if i >= step else 0
            b = prev[i]
            c = prev[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 0xFF
        rows.append(bytes(line))
        prev = line

    def rgb(x, y):
        o = x * step
        return tuple(rows[y][o:o + 3])

    return width, height, rgb


def window_box(width, height, rgb, background):
    """(left, top, right, bottom) of what is not the background, or None."""
    xs, ys = [], []
    for y in range(0, height):
        for x in range(0, width):
            if rgb(x, y) != background:
                xs.append(x)
                ys.append(y)
                break
        for x in range(width - 1, -1, -1):
            if rgb(x, y) != background:
                xs.append(x)
                break
    if not xs:
        return None
    return min(xs), min(ys), max(xs), max(ys)


def main():
    path, background = sys.argv[1], bytes.fromhex(sys.argv[2])
    width, height, rgb = read_png(path)
    corners = [rgb(x, y) for x in (0, width - 1) for y in (0, height - 1)]
    if tuple(background) not in corners:
        print("no background on the output yet")
        sys.exit(2)
    box = window_box(width, height, rgb, tuple(background))
    if box is None:
        sys.exit("FAIL: no window on the screenshot")
    left, top, right, bottom = box
    ww, wh = right - left + 1, bottom - top + 1
    least = layout()
    if ww < least["least_width"] - 6 or wh < least["least_height"] - 2:
        sys.exit(f"FAIL: the window is {ww}x{wh}, smaller than its layout")
    failures = []

    def expect(x, y, want, what):
        got = rgb(left + x, top + y)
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
    expect(free_strip_x(ww), title_height() // 2, (0, 128, 128),
           "title strip between the menu and close buttons")
    if failures:
        print("FAIL:\n  " + "\n  ".join(failures))
        sys.exit(1)
    print(f"first frame {ww}x{wh} at ({left},{top}) as expected")


main()
