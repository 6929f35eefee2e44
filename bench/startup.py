#!/usr/bin/env python3
"""Times how long X11 programs take to show their window (stdlib and ctypes over libX11 and
libXdamage; run it against a virtual X server nobody else draws on).

For every run of every program it takes the time, starts the program and listens on the root
window, without polling, for:
  map      the first MapNotify of a top-level window whose _NET_WM_PID is the program;
  settled  the last drawing (DAMAGE event) inside that window that changed its pixels, once
           QUIET ms pass without a change: the first frame is complete.
IDLE seconds later it reads the program's resident memory (VmRSS) and ends it.
The programs take turns run by run, so that they share the machine's noise.

usage: startup.py [--runs N] [--warmup N] [--quiet MS] [--idle S] [--timeout S] [--json FILE]
                  LABEL=PROGRAM [LABEL=PROGRAM ...]
PROGRAM may carry arguments, split as a shell would ("photo=bare_window /tmp/photo.jpg").
"""
import argparse
import ctypes
import hashlib
import json
import os
import select
import shlex
import signal
import statistics
import subprocess
import sys
import time
from ctypes import POINTER, Structure, byref, c_char_p, c_int, c_long, c_uint, c_ulong, c_void_p

xlib = ctypes.CDLL("libX11.so.6")
xdamage = ctypes.CDLL("libXdamage.so.1")

# Event types and masks from X.h and Xdamage.h.
UNMAP_NOTIFY, MAP_NOTIFY, CONFIGURE_NOTIFY = 18, 19, 22
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
Z_PIXMAP = 2
XA_CARDINAL = 6
DAMAGE_REPORT_RAW_RECTANGLES = 0
ALL_PLANES = 0xFFFFFFFF


class Event(ctypes.Union):
    """XEvent: 24 longs; the fields are read at their offsets by the views below."""
    _fields_ = [("type", c_int), ("pad", c_long * 24)]


class AnyHead(Structure):  # type, serial, send_event, display: the start of every event
    _fields_ = [("type", c_int), ("serial", c_ulong), ("send_event", c_int),
                ("display", c_void_p)]


class MapBody(Structure):  # XMapEvent and XUnmapEvent after the head
    _fields_ = [("head", AnyHead), ("event", c_ulong), ("window", c_ulong),
                ("override_redirect", c_int)]


class ConfigureBody(Structure):
    _fields_ = [("head", AnyHead), ("event", c_ulong), ("window", c_ulong), ("x", c_int),
                ("y", c_int), ("width", c_int), ("height", c_int)]


class Rect16(Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort)]


class DamageBody(Structure):
    _fields_ = [("head", AnyHead), ("drawable", c_ulong), ("damage", c_ulong), ("level", c_int),
                ("more", c_int), ("timestamp", c_ulong), ("area", Rect16), ("geometry", Rect16)]


class Image(Structure):  # the leading fields of XImage
    _fields_ = [("width", c_int), ("height", c_int), ("xoffset", c_int), ("format", c_int),
                ("data", c_void_p), ("byte_order", c_int), ("bitmap_unit", c_int),
                ("bitmap_bit_order", c_int), ("bitmap_pad", c_int), ("depth", c_int),
                ("bytes_per_line", c_int), ("bits_per_pixel", c_int)]


def view(event, kind):
    return kind.from_buffer(event)


xlib.XOpenDisplay.restype = c_void_p
xlib.XOpenDisplay.argtypes = [c_char_p]
xlib.XDefaultRootWindow.restype = c_ulong
xlib.XDefaultRootWindow.argtypes = [c_void_p]
xlib.XConnectionNumber.argtypes = [c_void_p]
xlib.XSelectInput.argtypes = [c_void_p, c_ulong, c_long]
xlib.XPending.argtypes = [c_void_p]
xlib.XNextEvent.argtypes = [c_void_p, POINTER(Event)]
xlib.XSync.argtypes = [c_void_p, c_int]
xlib.XInternAtom.restype = c_ulong
xlib.XInternAtom.argtypes = [c_void_p, c_char_p, c_int]
xlib.XGetWindowProperty.argtypes = [
    c_void_p, c_ulong, c_ulong, c_long, c_long, c_int, c_ulong, POINTER(c_ulong), POINTER(c_int),
    POINTER(c_ulong), POINTER(c_ulong), POINTER(c_void_p)]
xlib.XFree.argtypes = [c_void_p]
xlib.XGetGeometry.argtypes = [c_void_p, c_ulong, POINTER(c_ulong)] + [POINTER(c_int)] * 2 + \
    [POINTER(c_uint)] * 4
xlib.XGetImage.restype = POINTER(Image)
xlib.XGetImage.argtypes = [c_void_p, c_ulong, c_int, c_int, c_uint, c_uint, c_ulong, c_int]
xlib.XDestroyImage.argtypes = [POINTER(Image)]
xlib.XCloseDisplay.argtypes = [c_void_p]
xlib.XSetErrorHandler.argtypes = [c_void_p]
xdamage.XDamageQueryExtension.argtypes = [c_void_p, POINTER(c_int), POINTER(c_int)]
xdamage.XDamageCreate.restype = c_ulong
xdamage.XDamageCreate.argtypes = [c_void_p, c_ulong, c_int]

# A window can vanish between an event and a request about it; such errors are expected.
IGNORE_ERRORS = ctypes.CFUNCTYPE(c_int, c_void_p, c_void_p)(lambda display, error: 0)


def clock_ms():
    return time.monotonic_ns() / 1e6


class Screen:
    def __init__(self):
        self.dpy = xlib.XOpenDisplay(None)
        if not self.dpy:
            sys.exit(f"startup.py: cannot open display {os.environ.get('DISPLAY')!r}")
        xlib.XSetErrorHandler(IGNORE_ERRORS)
        self.root = xlib.XDefaultRootWindow(self.dpy)
        self.fd = xlib.XConnectionNumber(self.dpy)
        self.pid_atom = xlib.XInternAtom(self.dpy, b"_NET_WM_PID", 0)
        base, error_base = c_int(), c_int()
        if not xdamage.XDamageQueryExtension(self.dpy, byref(base), byref(error_base)):
            sys.exit("startup.py: the X server has no DAMAGE extension")
        self.damage_notify = base.value
        xlib.XSelectInput(self.dpy, self.root, SUBSTRUCTURE_NOTIFY_MASK)
        # Damage on the root reports drawing in every window, from the first pixel on.
        xdamage.XDamageCreate(self.dpy, self.root, DAMAGE_REPORT_RAW_RECTANGLES)
        xlib.XSync(self.dpy, 0)
        self.event = Event()

    def next_event(self, deadline_ms):
        """The next event and the time it was read, or None at the deadline."""
        while not xlib.XPending(self.dpy):
            left = deadline_ms - clock_ms()
            if left <= 0:
                return None
            select.select([self.fd], [], [], left / 1000)
        xlib.XNextEvent(self.dpy, byref(self.event))
        return clock_ms(), self.event

    def discard_events(self):
        xlib.XSync(self.dpy, 0)
        while xlib.XPending(self.dpy):
            xlib.XNextEvent(self.dpy, byref(self.event))

    def window_pid(self, window):
        kind, fmt, count, rest, data = c_ulong(), c_int(), c_ulong(), c_ulong(), c_void_p()
        if xlib.XGetWindowProperty(self.dpy, window, self.pid_atom, 0, 1, 0, XA_CARDINAL,
                                   byref(kind), byref(fmt), byref(count), byref(rest),
                                   byref(data)) != 0 or not data.value:
            return None
        try:
            return ctypes.cast(data, POINTER(c_ulong))[0] if fmt.value == 32 and count.value else None
        finally:
            xlib.XFree(data)

    def geometry(self, window):
        parent, x, y = c_ulong(), c_int(), c_int()
        w, h, border, depth = c_uint(), c_uint(), c_uint(), c_uint()
        if not xlib.XGetGeometry(self.dpy, window, byref(parent), byref(x), byref(y), byref(w),
                                 byref(h), byref(border), byref(depth)):
            return None
        return x.value, y.value, w.value, h.value

    def contents(self, window, size):
        """A digest of the window's pixels, or None when they cannot be read."""
        image = xlib.XGetImage(self.dpy, window, 0, 0, size[0], size[1], ALL_PLANES, Z_PIXMAP)
        if not image:
            return None
        try:
            im = image.contents
            return hashlib.sha1(ctypes.string_at(im.data, im.bytes_per_line * im.height)).digest()
        finally:
            xlib.XDestroyImage(image)


def overlaps(area, rect):
    x, y, w, h = rect
    return area.x < x + w and x < area.x + area.width and area.y < y + h and y < area.y + area.height


def resident_mb(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return None


def end(process):
    """Ends a started program and whatever it started (its own process group)."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            pass
        try:
            process.wait(timeout=2)
            return
        except subprocess.TimeoutExpired:
            continue
    process.wait()


def time_once(screen, program, opts):
    screen.discard_events()
    t0 = clock_ms()
    process = subprocess.Popen(program, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    deadline = t0 + opts.timeout * 1000
    window = rect = None
    mapped = changed = None
    last_digest = drawn = None
    dirty = False
    try:
        while True:
            if window is not None:
                if dirty and not xlib.XPending(screen.dpy):
                    # A batch of drawing is in: did it change what the window shows?
                    digest = screen.contents(window, rect[2:])
                    if digest != last_digest:
                        last_digest, changed = digest, drawn
                    dirty = False
                quiet_until = (changed or mapped) + opts.quiet
                if clock_ms() >= quiet_until:
                    break
                got = screen.next_event(min(quiet_until, deadline))
            else:
                if process.poll() is not None:
                    return {"error": f"ended with status {process.returncode} before its window"}
                got = screen.next_event(min(clock_ms() + 100, deadline))
            if clock_ms() >= deadline:
                return {"error": f"no {'window' if window is None else 'settled frame'} in time"}
            if got is None:
                continue
            t, event = got
            if event.type == MAP_NOTIFY and window is None:
                body = view(event, MapBody)
                if body.event != screen.root or body.override_redirect:
                    continue
                if screen.window_pid(body.window) != process.pid:
                    continue
                window, rect = body.window, screen.geometry(body.window)
                if rect is None:
                    window = None
                    continue
                mapped = mapped or t  # a window made again after an unmap keeps the first time
                changed = last_digest = None
            elif window is None:
                continue
            elif event.type == UNMAP_NOTIFY and view(event, MapBody).window == window:
                window = None
            elif event.type == CONFIGURE_NOTIFY and view(event, ConfigureBody).window == window:
                c = view(event, ConfigureBody)
                rect, dirty, drawn = (c.x, c.y, c.width, c.height), True, t
            elif event.type == screen.damage_notify and overlaps(view(event, DamageBody).area,
                                                                  rect):
                dirty, drawn = True, t
        result = {"map_ms": mapped - t0, "settled_ms": (changed or mapped) - t0,
                  "size": f"{rect[2]}x{rect[3]}"}
        time.sleep(opts.idle)
        result["rss_mb"] = resident_mb(process.pid)
        return result
    finally:
        end(process)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--warmup", type=int, default=1)
    parser.add_argument("--quiet", type=float, default=500,
                        help="ms without a change that end the first frame (default 500)")
    parser.add_argument("--idle", type=float, default=1.0,
                        help="seconds after the first frame before memory is read (default 1)")
    parser.add_argument("--timeout", type=float, default=30, help="seconds per run (default 30)")
    parser.add_argument("--json", help="write the samples and medians here")
    parser.add_argument("programs", nargs="+", metavar="LABEL=PROGRAM")
    opts = parser.parse_args()
    programs = []
    for program in opts.programs:
        label, sep, path = program.partition("=")
        if not sep or not label or not path:
            parser.error(f"not LABEL=PROGRAM: {program!r}")
        programs.append({"label": label, "program": shlex.split(path), "samples": []})

    screen = Screen()
    failed = False
    for run in range(opts.warmup + opts.runs):
        for p in programs:
            r = time_once(screen, p["program"], opts)
            tag = "warm-up" if run < opts.warmup else f"run {run - opts.warmup + 1}"
            if "error" in r:
                failed = True
                print(f"{p['label']:<8} {tag:<8} FAILED: {r['error']}", flush=True)
                continue
            print(f"{p['label']:<8} {tag:<8} map {r['map_ms']:7.1f} ms  settled "
                  f"{r['settled_ms']:7.1f} ms  {r['size']}  RSS {r['rss_mb'] or 0:.1f} MB",
                  flush=True)
            if run >= opts.warmup:
                p["samples"].append(r)

    summary = []
    print(f"\nmedians of {opts.runs} runs after {opts.warmup} warm-up, taking turns")
    for p in programs:
        row = {"label": p["label"], "runs": len(p["samples"])}
        for key in ("map_ms", "settled_ms", "rss_mb"):
            values = [s[key] for s in p["samples"] if s.get(key) is not None]
            row[key] = statistics.median(values) if values else None
        summary.append(row)
        print(f"{p['label']:<8} map {row['map_ms'] or 0:7.1f} ms  settled "
              f"{row['settled_ms'] or 0:7.1f} ms  RSS {row['rss_mb'] or 0:.1f} MB")
    if opts.json:
        with open(opts.json, "w") as out:
            json.dump({"summary": summary,
                       "samples": {p["label"]: p["samples"] for p in programs},
                       "quiet_ms": opts.quiet, "idle_s": opts.idle}, out, indent=1)
    xlib.XCloseDisplay(screen.dpy)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
