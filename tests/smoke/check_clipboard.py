#!/usr/bin/python3
"""Checks the editor against the clipboard, on an XWD screenshot of its window:
  keybox SHOT            prints the centre of the key-colour box ("x y")
  pasted SHOT            the canvas shows the 64x32 picture of clipboard.sh pasted: fitted into
                         rows 8 to 23, red on the left half, blue on the right, white bands
  copied SHOT PNG        PNG, taken from the clipboard after Ctrl+C, is the canvas on SHOT:
                         32x32, key-colour pixels transparent, every other opaque in its colour
"""
import sys

from PIL import Image

from check_frame import CANVAS_X, CANVAS_Y, VIEW_X, VIEW_Y, WHITE, read_xwd

KEY = (191, 205, 219)
RED, BLUE = (255, 0, 0), (0, 0, 255)


def canvas(rgb):
    return [[rgb(CANVAS_X + c, CANVAS_Y + r) for c in range(32)] for r in range(32)]


def pasted(rgb):
    failures = []
    for r in range(32):
        for c in range(32):
            want = WHITE if r < 8 or r > 23 else (RED if c < 16 else BLUE)
            for what, x, y in [("canvas", CANVAS_X + c, CANVAS_Y + r),
                               ("view cell", VIEW_X + 12 * c + 6, VIEW_Y + 12 * r + 6)]:
                got = rgb(x, y)
                if got != want:
                    failures.append(f"{what} ({c},{r}): {got}, want {want}")
    return failures


def copied(rgb, png_path):
    image = Image.open(png_path)
    if image.format != "PNG":
        return [f"the clipboard's image/png is {image.format}"]
    if image.size != (32, 32):
        return [f"the copied picture is {image.size}, want (32, 32)"]
    image = image.convert("RGBA")
    failures, transparent = [], 0
    for r, row in enumerate(canvas(rgb)):
        for c, shown in enumerate(row):
            got = image.getpixel((c, r))
            if shown == KEY:
                transparent += 1
                if got[3] != 0:
                    failures.append(f"key-colour pixel ({c},{r}) copied as {got}")
            elif got != shown + (255,):
                failures.append(f"pixel ({c},{r}) copied as {got}, shown as {shown}")
    if transparent == 0:
        failures.append("the canvas shows no key-colour pixel to copy")
    return failures


def main():
    mode, shot = sys.argv[1], sys.argv[2]
    width, height, rgb = read_xwd(shot)
    if mode == "keybox":
        # The key-colour box sits in the bottom panel, below the edit view.
        points = [(x, y) for y in range(VIEW_Y + 390, height) for x in range(width)
                  if rgb(x, y) == KEY]
        if not points:
            sys.exit("FAIL: no key-colour box")
        xs, ys = [p[0] for p in points], [p[1] for p in points]
        print((min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2)
        return
    failures = pasted(rgb) if mode == "pasted" else copied(rgb, sys.argv[3])
    if failures:
        print(f"FAIL ({mode}):\n  " + "\n  ".join(failures[:20]))
        sys.exit(1)
    print(f"{mode} as expected")


if __name__ == "__main__":
    main()
