#!/usr/bin/env python3
"""Times input-to-screen latency in a virtual X server: from a synthetic input event (XTest) to
the first drawing (DAMAGE event) that covers a pixel the event changes (stdlib and ctypes over
libX11, libXtst and libXdamage; run it against a virtual X server nobody else draws on).

The editor and the floor run side by side for the whole run; their turns alternate sample by
sample, so that they share the machine's noise. Each sample of the editor is one round on a cell
(c, r) of its edit view, on a white canvas, that leaves the canvas white again:
  press   pencil: the button goes down on cell (c, r), which turns black;
  drag    with the button held, the pointer moves on to (c+1, r), which turns black;
  shift   the Right arrow key moves the image right: (c+2, r) turns black;
  undo    Ctrl+Z takes the shift back: (c+2, r) turns white (a second, untimed Ctrl+Z takes
          back the stroke);
  line    line tool: a press on (c, r+2), a drag to (c+3, r+2) and the release, which draws
          the line through (c+1, r+2) (the rubber line passes lower in the cells); untimed,
          Ctrl+Z takes the line back and the pencil is chosen again.
The floor (bench/bare_press.cpp) is timed on the same cells for the press alone. Each program's
window is made the active one before its turn, as the window a user works in is. Before every
timed event all drawing has settled (QUIET ms without damage); the sample ends at the first
damage that covers the pixel the event was to change once that pixel reads changed. A sample
without one within TIMEOUT ms counts as missed.

usage: latency.py [--samples N] [--warmup N] [--quiet MS] [--timeout MS] [--json FILE]
                  EDITOR FLOOR
EDITOR is copied to a private folder with a settings file (tsubu.ini) that places its window.
"""
import argparse
import ctypes
import json
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
from ctypes import byref, c_int, c_uint, c_ulong, c_void_p

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from startup import (ALL_PLANES, MAP_NOTIFY, Z_PIXMAP, DamageBody, MapBody, Screen,  # noqa: E402
                     clock_ms, end, view, xlib)

xtst = ctypes.CDLL("libXtst.so.6")
xtst.XTestQueryExtension.argtypes = [c_void_p] + [ctypes.POINTER(c_int)] * 4
xtst.XTestFakeButtonEvent.argtypes = [c_void_p, c_uint, c_int, c_ulong]
xtst.XTestFakeMotionEvent.argtypes = [c_void_p, c_int, c_int, c_int, c_ulong]
xtst.XTestFakeKeyEvent.argtypes = [c_void_p, c_uint, c_int, c_ulong]
xlib.XKeysymToKeycode.restype = ctypes.c_ubyte
xlib.XKeysymToKeycode.argtypes = [c_void_p, c_ulong]
xlib.XFlush.argtypes = [c_void_p]
xlib.XSetInputFocus.argtypes = [c_void_p, c_ulong, c_int, c_ulong]

# Keysyms from keysymdef.h.
XK_RIGHT, XK_Z, XK_CONTROL_L = 0xFF53, 0x007A, 0xFFE3
REVERT_TO_POINTER_ROOT = 1

# Where things are, in window pixels: the edit view's cells start inside its one-pixel frame at
# (16, 52); the tool buttons are 32 pixels apart from (8, 4) on the title strip. The floor puts
# its boxes at the same place.
GRID_ORIGIN = (17, 53)
CELL = 12
TOOL_PENCIL, TOOL_LINE = 0, 3
EDITOR_AT = (16, 16)  # the two windows, 476x502 each, side by side on a 1024x768 screen
FLOOR_AT = (524, 16)
TWIPS = 15
ACTIONS = ("press", "drag", "line", "undo", "shift")


class Harness:
    def __init__(self, opts):
        self.opts = opts
        self.screen = Screen()
        self.dpy = self.screen.dpy
        n = [c_int() for _ in range(4)]
        if not xtst.XTestQueryExtension(self.dpy, *map(byref, n)):
            sys.exit("latency.py: the X server has no XTEST extension")
        self.keys = {sym: xlib.XKeysymToKeycode(self.dpy, sym)
                     for sym in (XK_RIGHT, XK_Z, XK_CONTROL_L)}

    # Input.
    def flush(self):
        xlib.XFlush(self.dpy)

    def move(self, at):
        xtst.XTestFakeMotionEvent(self.dpy, -1, at[0], at[1], 0)
        self.flush()

    def button(self, down):
        xtst.XTestFakeButtonEvent(self.dpy, 1, 1 if down else 0, 0)
        self.flush()

    def key(self, sym, down):
        xtst.XTestFakeKeyEvent(self.dpy, self.keys[sym], 1 if down else 0, 0)
        self.flush()

    def focus(self, window):
        """Makes WINDOW the active one, as the window a user works in is: a press in an inactive
        window first activates it, and the keys would go to the window that took the focus."""
        xlib.XSetInputFocus(self.dpy, window, REVERT_TO_POINTER_ROOT, 0)
        self.flush()

    def click(self, at):
        self.move(at)
        self.button(True)
        self.button(False)

    def ctrl_z(self):
        self.key(XK_CONTROL_L, True)
        self.key(XK_Z, True)
        self.key(XK_Z, False)
        self.key(XK_CONTROL_L, False)

    # Output.
    def settle(self, quiet_ms=None):
        """Waits until the screen has been still for QUIET ms (bounded by the timeout)."""
        quiet = self.opts.quiet if quiet_ms is None else quiet_ms
        xlib.XSync(self.dpy, 0)
        deadline = clock_ms() + max(self.opts.timeout, quiet * 4)
        still_until = clock_ms() + quiet
        while True:
            got = self.screen.next_event(min(still_until, deadline))
            if got is None:
                return
            if got[1].type == self.screen.damage_notify:
                still_until = got[0] + quiet

    def pixel(self, at):
        image = xlib.XGetImage(self.dpy, self.screen.root, at[0], at[1], 1, 1, ALL_PLANES,
                               Z_PIXMAP)
        if not image:
            return None
        try:
            return ctypes.string_at(image.contents.data, image.contents.bits_per_pixel // 8)
        finally:
            xlib.XDestroyImage(image)

    def timed(self, at, send):
        """Milliseconds from SEND to the first damage that covers AT and changed its pixel, or an
        error text. A late drawing of an earlier event may still come in after the screen was
        still (a busy machine can hold a program back longer than QUIET): the pixel tells it
        from the result."""
        self.settle()
        before = self.pixel(at)
        t0 = clock_ms()
        send()
        deadline = t0 + self.opts.timeout
        latency = None
        while latency is None:
            got = self.screen.next_event(deadline)
            if got is None:
                break
            t, event = got
            if event.type == self.screen.damage_notify:
                area = view(event, DamageBody).area
                if (area.x <= at[0] < area.x + area.width and area.y <= at[1] < area.y + area.height
                        and self.pixel(at) != before):
                    latency = t - t0
        self.settle()
        if latency is None:
            return f"no drawing changed the pixel at {at} within {self.opts.timeout:.0f} ms"
        return latency


class Program:
    """A program under test: its process and where its window's top-left corner is."""

    def __init__(self, harness, argv, cwd):
        screen = harness.screen
        screen.discard_events()
        self.process = subprocess.Popen(argv, cwd=cwd, env=dict(os.environ, HOME=cwd,
                                                 XDG_STATE_HOME=os.path.join(cwd, "state")),
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True)
        deadline = clock_ms() + 30000
        self.window = None
        while self.window is None:
            if self.process.poll() is not None:
                sys.exit(f"latency.py: {argv[0]} ended with status {self.process.returncode}")
            got = screen.next_event(min(clock_ms() + 100, deadline))
            if clock_ms() >= deadline:
                end(self.process)
                sys.exit(f"latency.py: {argv[0]} showed no window in time")
            if got and got[1].type == MAP_NOTIFY:
                body = view(got[1], MapBody)
                if (body.event == screen.root and not body.override_redirect
                        and screen.window_pid(body.window) == self.process.pid):
                    self.window = body.window
        self.origin = screen.geometry(self.window)[:2]

    def cell(self, c, r):
        """The centre of edit-view cell (c, r), in screen pixels."""
        return (self.origin[0] + GRID_ORIGIN[0] + CELL * c + CELL // 2,
                self.origin[1] + GRID_ORIGIN[1] + CELL * r + CELL // 2)

    def tool(self, i):
        return self.origin[0] + 8 + 32 * i + 16, self.origin[1] + 4 + 16


def editor_round(h, ed, c, r):
    """One sample of every action on cell (c, r); returns {action: ms or error text}."""
    out = {}
    h.focus(ed.window)
    h.move(ed.cell(c, r))
    out["press"] = h.timed(ed.cell(c, r), lambda: h.button(True))
    out["drag"] = h.timed(ed.cell(c + 1, r), lambda: h.move(ed.cell(c + 1, r)))
    h.button(False)
    out["shift"] = h.timed(ed.cell(c + 2, r), lambda: h.key(XK_RIGHT, True))
    h.key(XK_RIGHT, False)
    h.key(XK_CONTROL_L, True)
    out["undo"] = h.timed(ed.cell(c + 2, r), lambda: h.key(XK_Z, True))
    h.key(XK_Z, False)
    h.key(XK_CONTROL_L, False)
    h.ctrl_z()  # the stroke
    h.click(ed.tool(TOOL_LINE))
    h.move(ed.cell(c, r + 2))
    h.button(True)
    h.move(ed.cell(c + 3, r + 2))
    out["line"] = h.timed(ed.cell(c + 1, r + 2), lambda: h.button(False))
    h.ctrl_z()
    h.click(ed.tool(TOOL_PENCIL))
    return out


def floor_round(h, floor, c, r):
    h.focus(floor.window)
    h.move(floor.cell(c, r))
    got = h.timed(floor.cell(c, r), lambda: h.button(True))
    h.button(False)
    return got


def percentile(values, fraction):
    """Nearest rank: the smallest value that at least FRACTION of the values do not exceed."""
    ordered = sorted(values)
    return ordered[max(0, math.ceil(fraction * len(ordered)) - 1)]


def summary(samples, misses):
    return {"samples": samples, "missed": misses,
            "median_ms": statistics.median(samples) if samples else None,
            "p99_ms": percentile(samples, 0.99) if samples else None,
            "max_ms": max(samples) if samples else None}


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--samples", type=int, default=200, help="per action (default 200)")
    parser.add_argument("--warmup", type=int, default=3, help="untimed rounds first (default 3)")
    parser.add_argument("--quiet", type=float, default=25,
                        help="ms without drawing before each timed event (default 25)")
    parser.add_argument("--timeout", type=float, default=1000,
                        help="ms to wait for the drawing of one event (default 1000)")
    parser.add_argument("--json", help="write the samples and their summary here")
    parser.add_argument("editor")
    parser.add_argument("floor")
    opts = parser.parse_args()

    h = Harness(opts)
    home = tempfile.mkdtemp(prefix="latency-")
    programs = []
    try:
        editor = os.path.join(home, "tsubu")
        shutil.copy(opts.editor, editor)
        with open(os.path.join(home, "tsubu.ini"), "w") as ini:
            ini.write(f"[Windows]\nMain={EDITOR_AT[0] * TWIPS},{EDITOR_AT[1] * TWIPS},"
                      f"{476 * TWIPS},{502 * TWIPS}\n")
        ed = Program(h, [editor], home)
        programs.append(ed)
        floor = Program(h, [os.path.abspath(opts.floor), str(FLOOR_AT[0]), str(FLOOR_AT[1])], home)
        programs.append(floor)
        h.settle(500)  # the first frames

        times = {a: [] for a in ACTIONS + ("floor",)}
        errors = {a: [] for a in times}
        for i in range(opts.warmup + opts.samples):
            # Cells across the canvas, far enough from its right and bottom edges for the round.
            c, r = 1 + (i * 7) % 27, 1 + (i * 5) % 28
            got = editor_round(h, ed, c, r)
            got["floor"] = floor_round(h, floor, c, r)
            if i < opts.warmup:
                continue
            for action, value in got.items():
                if isinstance(value, str):
                    errors[action].append(value)
                    print(f"sample {i - opts.warmup + 1}: {action}: {value}", flush=True)
                else:
                    times[action].append(value)
    finally:
        for p in programs:
            end(p.process)
        shutil.rmtree(home, ignore_errors=True)

    result = {a: summary(times[a], len(errors[a])) for a in times}
    base = result["floor"]["median_ms"]
    print(f"input to screen, {opts.samples} samples each after {opts.warmup} warm-up rounds")
    print(f"{'action':<8} {'median':>9} {'p99':>9} {'max':>9} {'missed':>6} {'ratio':>6}")
    for a in ACTIONS + ("floor",):
        s = result[a]
        if s["median_ms"] is None:
            print(f"{a:<8} {'-':>9} {'-':>9} {'-':>9} {s['missed']:>6}")
            continue
        ratio = f"{s['median_ms'] / base:.2f}" if base else "-"
        print(f"{a:<8} {s['median_ms']:7.3f}ms {s['p99_ms']:7.3f}ms {s['max_ms']:7.3f}ms "
              f"{s['missed']:>6} {ratio:>6}")
    if opts.json:
        with open(opts.json, "w") as out:
            json.dump({"actions": result, "errors": errors, "samples": opts.samples,
                       "warmup": opts.warmup, "quiet_ms": opts.quiet}, out, indent=1)
    xlib.XCloseDisplay(h.dpy)
    return 1 if any(errors.values()) else 0


if __name__ == "__main__":
    sys.exit(main())
