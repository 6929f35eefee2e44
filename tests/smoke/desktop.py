"""What the input tests under sway, GNOME's and KDE's compositors share: their processes, screen
pictures, the pointer gestures built from a compositor's press, move and release, and the steps
they check.

A desktop object gives:
  size                                           the output's width and height
  move(x, y), press(), release(), key_escape()   input through the compositor's own interface
  picture()                                      the whole output as a Picture
Windows' rectangles are read from the pictures (what differs from the output before the editor
started) unless a Gestures subclass asks the compositor. A screencast's frames come a while after
the compositor's: a picture taken soon after a change may still show the screen before it (the
window part of the way along a drag), and two pictures in a row may agree only because no frame
came between them. So each check waits for what it expects to show, up to a limit.
"""
import collections
import os
import subprocess
import sys
import time

from layout import free_strip_x, title_height

VIEW = (17, 53)  # the edit view's drawing area in the window: cell (c, r) at 12c, 12r
CANVAS = (426, 64)  # the actual-size picture
TITLE_HEIGHT = title_height()
WHITE, BLACK, TEAL = (255, 255, 255), (0, 0, 0), (0, 128, 128)


class Processes:
    """The programs a test starts, each with its log in WORK."""

    def __init__(self, work):
        self.work = work
        self.procs = {}

    def start(self, name, args, env):
        log = open(os.path.join(self.work, f"{name}.log"), "w")
        self.procs[name] = subprocess.Popen(args, env=env, stdout=log, stderr=subprocess.STDOUT,
                                            cwd=self.work)
        return self.procs[name]

    def ended(self, name):
        p = self.procs.get(name)
        return p is not None and p.poll() is not None

    def log_tail(self, name, lines=15):
        path = os.path.join(self.work, f"{name}.log")
        if not os.path.exists(path):
            return []
        return open(path, errors="replace").read().splitlines()[-lines:]

    def stop_all(self):
        for name in reversed(list(self.procs)):
            p = self.procs[name]
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()


PROCS = None


def fail(message):
    print(f"FAIL: {message}")
    if PROCS is not None:
        for name in PROCS.procs:
            lines = PROCS.log_tail(name)
            if lines:
                print(f"--- {name}.log (end)")
                print("\n".join(lines))
    sys.exit(1)


def skip(message):
    print(f"SKIP: {message}")
    sys.exit(77)


def wait_for(what, check, timeout=20.0, step=0.1, app_may_end=False, seen=None):
    """Polls `check` until it gives a true value, and returns that; fails after `timeout`
    seconds, saying what `seen` (a callable) gives then."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = check()
        if value:
            return value
        if not app_may_end and PROCS is not None and PROCS.ended("app"):
            fail(f"the editor ended (status {PROCS.procs['app'].returncode}) waiting for {what}")
        time.sleep(step)
    fail(f"timed out waiting for {what}" + (f" ({seen()})" if seen else ""))


def wait_for_compositor(procs, name, label, ready, missing, timeout=30.0):
    """Waits for the compositor that procs started as `name` until `ready` gives a true value,
    and returns that. A compositor that ends first cannot start here: the test is skipped (77)
    with the end of its log. After `timeout` seconds the test fails, saying `missing`."""
    end = time.monotonic() + timeout
    while True:
        value = ready()
        if value:
            return value
        if procs.ended(name):
            skip(f"{label} cannot start here:\n  " + "\n  ".join(procs.log_tail(name, 5)))
        if time.monotonic() > end:
            fail(missing)
        time.sleep(0.1)


def bus_has_name(bus, name):
    """Whether a D-Bus name has an owner on `bus` (a Gio.DBusConnection)."""
    from gi.repository import Gio, GLib
    reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "NameHasOwner", GLib.Variant("(s)", (name,)), None,
                          Gio.DBusCallFlags.NONE, 5000, None)
    return reply.unpack()[0]


class Picture:
    """A screen picture, 3 bytes a pixel, rows without padding."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, bytes(data)

    def rgb(self, x, y):
        o = 3 * (y * self.width + x)
        return tuple(self.data[o:o + 3])

    def row(self, y):
        return self.data[3 * y * self.width:3 * (y + 1) * self.width]

    def box_differing(self, other, tolerance=24, step=8):
        """The smallest rectangle (x, y, width, height) holding every pixel that differs from
        `other` (a Picture of the same size) by more than `tolerance` in a channel; None when none
        does. The tolerance passes over a dithered background drawn again. Looked for on a grid
        of `step` pixels first, then pixel by pixel about its edges: what differs must be wider
        and taller than that (windows are)."""
        mine, theirs, width = self.data, other.data, self.width

        def differs(x, y):
            o = 3 * (y * width + x)
            return max(abs(a - b) for a, b in zip(mine[o:o + 3], theirs[o:o + 3])) > tolerance

        hits = [(x, y) for y in range(0, self.height, step) if self.row(y) != other.row(y)
                for x in range(0, width, step) if differs(x, y)]
        if not hits:
            return None
        left, right = min(x for x, _ in hits), max(x for x, _ in hits)
        top, bottom = min(y for _, y in hits), max(y for _, y in hits)
        ys = range(max(0, top - step + 1), min(self.height, bottom + step))
        left = next(x for x in range(max(0, left - step + 1), left + 1)
                    if any(differs(x, y) for y in ys))
        right = next(x for x in range(min(width - 1, right + step - 1), right - 1, -1)
                     if any(differs(x, y) for y in ys))
        xs = range(left, right + 1)
        top = next(y for y in range(max(0, top - step + 1), top + 1)
                   if any(differs(x, y) for x in xs))
        bottom = next(y for y in range(min(self.height - 1, bottom + step - 1), bottom - 1, -1)
                      if any(differs(x, y) for x in xs))
        return {"x": left, "y": top, "width": right - left + 1, "height": bottom - top + 1}


def picture_from_bgrx(width, height, stride, data):
    """A Picture from 32-bit pixels stored B, G, R, X in memory (Qt's RGB32 and ARGB32 on a
    little-endian machine, PipeWire's BGRx)."""
    rgb = bytearray(3 * width * height)
    for y in range(height):
        row = data[y * stride:y * stride + 4 * width]
        out = memoryview(rgb)[3 * width * y:3 * width * (y + 1)]
        out[0::3] = row[2::4]
        out[1::3] = row[1::4]
        out[2::3] = row[0::4]
    return Picture(width, height, rgb)


class Gestures:
    """Clicks, drags and rectangles on top of a desktop's primitives."""

    def __init__(self, desktop):
        self.d = desktop
        self.parked = (desktop.size[0] - 2, desktop.size[1] - 2)
        self.background = self.settled_picture()  # the output with no window on it

    def click(self, x, y):
        self.d.move(x, y)
        time.sleep(0.03)
        self.d.press()
        time.sleep(0.05)
        self.d.release()
        time.sleep(0.03)

    def drag(self, start, end, steps=12):
        """Presses at start, moves to end in steps (the first a small one, as a hand does), and
        releases there."""
        (x0, y0), (x1, y1) = start, end
        self.d.move(x0, y0)
        time.sleep(0.03)
        self.d.press()
        time.sleep(0.1)
        self.d.move(x0 + (1 if x1 > x0 else -1 if x1 < x0 else 0),
                    y0 + (1 if y1 > y0 else -1 if y1 < y0 else 0))
        time.sleep(0.1)
        for i in range(1, steps + 1):
            self.d.move(x0 + (x1 - x0) * i // steps, y0 + (y1 - y0) * i // steps)
            time.sleep(0.03)
        time.sleep(0.1)
        self.d.release()
        time.sleep(0.03)

    def settled_picture(self):
        """A picture once two in a row agree, with the pointer parked where it hides nothing."""
        self.d.move(*self.parked)
        prev = None
        for _ in range(50):
            time.sleep(0.2)
            current = self.d.picture()
            if prev is not None and current.data == prev.data:
                return current
            prev = current
        fail("the screen never settled")

    def window_rect(self):
        """The editor's rectangle, once at rest, when it is the only window: all that is not
        background."""
        rect = wait_for("the editor's window",
                        lambda: self.settled_picture().box_differing(self.background))
        for _ in range(20):  # the same twice, should the compositor still be placing it
            again = self.settled_picture().box_differing(self.background)
            if again == rect:
                return rect
            rect = again
        fail(f"the editor's window never came to rest (last at {rect})")

    def quiet_picture(self):
        """A settled picture that a second one a second later still agrees with: a compositor
        may send no frame for a while when nothing moves, and the window may not have been
        drawn again yet."""
        prev = self.settled_picture()
        for _ in range(10):
            time.sleep(1)
            current = self.settled_picture()
            if current.data == prev.data:
                return current
            prev = current
        fail("the screen never came to rest")

    def question_rect(self, before, pic):
        """The rectangle of what appeared in `pic` since the quiet picture `before`; None yet."""
        return pic.box_differing(before)

    def no_button(self, before):
        """The centre of the No button of the question that appeared since the quiet picture
        `before`; None while there is none."""
        pic = self.settled_picture()
        box = self.question_rect(before, pic)
        body = box and body_rect(pic, box, before)
        self.question_seen = f"new on the screen: {box}, a window's body: {body}"
        return body and find_no_button(pic, body)


def check_all(g, name, slack=4):
    """The steps every desktop passes: a press paints its cell, the title strip moves the window,
    the right edge widens it (both by the drag, within `slack` pixels), and Esc's question closes
    the editor with No. `g` is a Gestures."""
    rect = g.window_rect()
    if rect["width"] < CANVAS[0] + 32 or rect["height"] < CANVAS[1] + 32:
        fail(f"the editor's window is {rect}, too small to be the editor")
    # No frame or title bar of the desktop's: the window's outermost pixels by the title strip
    # are the strip's own.
    pic = g.settled_picture()
    right, strip_y = rect["x"] + rect["width"] - 1, rect["y"] + TITLE_HEIGHT // 2
    free_x = rect["x"] + free_strip_x(rect["width"])
    outer = {pic.rgb(free_x, rect["y"]), pic.rgb(rect["x"], strip_y), pic.rgb(right, strip_y)}
    if outer != {TEAL}:
        fail(f"the window at {rect} has a frame of the desktop's: {outer} around its title strip")
    passed = 0

    def cell_centre(r, c, rr):
        return r["x"] + VIEW[0] + 12 * c + 6, r["y"] + VIEW[1] + 12 * rr + 6

    def look(r, c, rr):
        pic = g.settled_picture()
        return (pic.rgb(*cell_centre(r, c, rr)),
                pic.rgb(r["x"] + CANVAS[0] + c, r["y"] + CANVAS[1] + rr))

    # A press paints the cell under the pointer and the canvas pixel, and nothing beside them.
    col, row = 5, 7
    if look(rect, col, row) != (WHITE, WHITE) or look(rect, col + 1, row) != (WHITE, WHITE):
        fail(f"cells ({col},{row}) and ({col + 1},{row}) of the window at {rect} are not white "
             "at start")
    g.click(*cell_centre(rect, col, row))
    expect(f"a press in cell ({col},{row}) to paint it and its canvas pixel black",
           lambda: look(rect, col, row), lambda seen: seen == (BLACK, BLACK))
    beside = look(rect, col + 1, row)
    if beside != (WHITE, WHITE):
        fail(f"the press painted beside its cell too: {beside}")
    passed += 1

    # The empty part of the title strip, between the menu button and the close button.
    dx, dy = -150, 120
    grab = (rect["x"] + free_strip_x(rect["width"]), rect["y"] + TITLE_HEIGHT // 2)
    g.drag(grab, (grab[0] + dx, grab[1] + dy))
    want = dict(rect, x=rect["x"] + dx, y=rect["y"] + dy)
    moved = expect(f"the title strip dragged by ({dx},{dy}) to move the window to {want}",
                   g.window_rect, lambda seen: near(seen, want, slack, ("x", "y")))
    passed += 1

    # The right edge, within the sizing frame's margin.
    wider = 120
    edge = (moved["x"] + moved["width"] - 2, moved["y"] + moved["height"] // 2)
    g.drag(edge, (edge[0] + wider, edge[1]))
    want = dict(moved, width=moved["width"] + wider)
    resized = expect(f"the right edge dragged by {wider} to widen the window to {want}",
                     g.window_rect, lambda seen: near(seen, want, slack, ("width",)))
    # Laid out again for its new width: the strip reaches the new right side.
    strip = g.settled_picture().rgb(resized["x"] + free_strip_x(resized["width"]),
                                    resized["y"] + TITLE_HEIGHT // 2)
    if strip != TEAL:
        fail(f"the title strip near the new right side is {strip}, want {TEAL}")
    passed += 1

    # Esc with an unsaved change asks; the No button closes the editor without saving.
    before = g.quiet_picture()
    g.d.key_escape()
    # A click that comes while the compositor is still mapping the question can be lost, as the
    # machine's load makes that moment longer; while the question is still there after a few
    # seconds, its No button is clicked again, as a user would.
    for attempt in range(3):
        g.click(*wait_for("the close question and its No button", lambda: g.no_button(before),
                          seen=lambda: g.question_seen))
        end = time.monotonic() + 5
        while not PROCS.ended("app") and time.monotonic() < end:
            time.sleep(0.1)
        if PROCS.ended("app") or not g.no_button(before):
            break
        print(f"the click on No (attempt {attempt + 1}) did not reach the question; again")
    wait_for("the editor to end", lambda: PROCS.ended("app"), timeout=10, app_may_end=True)
    if PROCS.procs["app"].returncode != 0:
        fail(f"the editor ended with status {PROCS.procs['app'].returncode}")
    saved = [n for n in os.listdir(PROCS.work) if n.lower().endswith(".ico")]
    if saved:
        fail(f"No saved the drawing anyway: {saved}")
    passed += 1
    print(f"{name}: {passed} passed, 0 failed")


def run(work, start_compositor, name, app_env=None, gestures=Gestures, slack=4):
    """Starts the compositor (start_compositor(procs), which has env, close() and the input and
    picture calls Gestures uses), the editor copied to work as a Wayland client of it (with
    app_env added to its environment), runs every check and stops everything it started."""
    global PROCS
    procs = PROCS = Processes(work)
    try:
        compositor = start_compositor(procs)
        try:
            g = gestures(compositor)
            env = dict(compositor.env, XDG_SESSION_TYPE="wayland", **(app_env or {}))
            procs.start("app", [os.path.join(work, "tsubu")], env)
            check_all(g, name, slack=slack)
        finally:
            compositor.close()
    finally:
        procs.stop_all()


def expect(what, get, ok, timeout=15):
    """Polls `get` until `ok` holds for what it gives, and returns that: a compositor's pictures
    may come a while after the change. Fails after `timeout` seconds with the last one seen."""
    seen = []

    def check():
        seen[:] = [get()]
        return ok(seen[0])

    wait_for(what, check, timeout=timeout, seen=lambda: f"last seen: {seen[0] if seen else None}")
    return seen[0]


def near(rect, want, slack, loose):
    """Whether `rect` is `want`, the keys in `loose` within `slack` pixels and the others exactly."""
    return all(abs(rect[k] - want[k]) <= (slack if k in loose else 0)
               for k in ("x", "y", "width", "height"))


def body_rect(pic, box, before=None):
    """Within `box`, the rectangle of the rows that are mostly one long run of the commonest
    colour of what is new since the picture `before` (of all, without it): a window's body
    without the frame, title bar or shadow a desktop may draw around it (a shadow may pass
    through that colour here and there, never for long). None when there is none."""
    xs = range(box["x"], box["x"] + box["width"])
    ys = range(box["y"], box["y"] + box["height"])
    colours = collections.Counter(pic.rgb(x, y) for y in ys for x in xs
                                  if before is None or pic.rgb(x, y) != before.rgb(x, y))
    if not colours:
        return None
    body = colours.most_common(1)[0][0]
    left, right, rows = [], [], []
    for y in ys:
        run, best = None, (0, 0)  # the longest run of the body's colour: (length, first x)
        for x in xs:
            if pic.rgb(x, y) == body:
                run = x if run is None else run
                best = max(best, (x - run + 1, run))
            else:
                run = None
        if best[0] >= box["width"] // 2:
            left.append(best[1])
            right.append(best[1] + best[0] - 1)
            rows.append(y)
    if not rows:
        return None
    return {"x": min(left), "y": rows[0], "width": max(right) - min(left) + 1,
            "height": rows[-1] - rows[0] + 1}


def find_no_button(pic, box):
    """The centre of the question's No button: of the two buttons in the bottom row, the one
    that is not the default (Yes is, and the style marks it with its highlight colour). None
    when there are not two buttons there."""
    rgb = pic.rgb
    left, top, width, height = box["x"], box["y"], box["width"], box["height"]
    background = rgb(left + width - 3, top + height - 3)
    buttons = []  # [left, right] spans of the row that differ from the background
    for y in range(top + height - 2, top + height // 2, -1):
        spans, inside = [], None
        for x in range(left + 4, left + width - 4):
            differs = max(abs(a - b) for a, b in zip(rgb(x, y), background)) > 24
            if differs and inside is None:
                inside = x
            elif not differs and inside is not None:
                spans.append([inside, x - 1])
                inside = None
        wide = [s for s in spans if s[1] - s[0] >= 40]
        if len(wide) == 2:
            buttons = [(s, y) for s in wide]
            break
    if len(buttons) != 2:
        return None

    def bluish(span, y):
        (x0, x1) = span
        for yy in range(y - 14, y + 1):
            for x in range(x0, x1 + 1):
                r, g, b = rgb(x, yy)
                if b > r + 60 and b > g + 20:
                    return True
        return False

    plain = [b for b in buttons if not bluish(*b)]
    if len(plain) != 1:  # not told apart (yet)
        return None
    (x0, x1), y = plain[0]
    return (x0 + x1) // 2, y - 6
