#!/usr/bin/env python3
"""The real editor under a headless sway, driven with real input through wayvnc.

usage: sway_input.py WORK APP_ID
WORK holds the editor as WORK/tsubu and is this run's private folder (sway wants its runtime
folder to be the user's own). Exits 77 when sway cannot start here, 1 on a failure.

Steps: a press paints the cell under the pointer (read back from a grim screenshot); dragging
the empty part of the title strip moves the window and dragging its right edge widens it (the
window's rectangle read from swaymsg -t get_tree); Esc after the change shows the close
question, and its No button closes the editor without saving.
"""
import json
import os
import socket
import subprocess
import sys
import time

from rfb import KEY_ESCAPE, RfbInput

WORK, APP_ID = sys.argv[1], sys.argv[2]
OUTPUT = (1024, 768)
VIEW = (17, 53)  # the edit view's drawing area in the window: cell (c, r) at 12c, 12r
CANVAS = (426, 64)  # the actual-size picture
TITLE_HEIGHT = 40
# The compositor follows the pointer from where it is when the editor's move or resize request
# arrives, which may be a step or so after the press: that much of a drag may be lost.
SLACK = 12
WHITE, BLACK, TEAL = (255, 255, 255), (0, 0, 0), (0, 128, 128)

procs = {}


def fail(message):
    print(f"FAIL: {message}")
    for name in ("sway", "wayvnc", "app"):
        path = os.path.join(WORK, f"{name}.log")
        if os.path.exists(path):
            lines = open(path, errors="replace").read().splitlines()
            print(f"--- {name}.log (end)")
            print("\n".join(lines[-15:]))
    sys.exit(1)


def wait_for(what, check, timeout=20.0, step=0.1, app_may_end=False):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = check()
        if value:
            return value
        if not app_may_end and "app" in procs and procs["app"].poll() is not None:
            fail(f"the editor ended (status {procs['app'].returncode}) waiting for {what}")
        time.sleep(step)
    fail(f"timed out waiting for {what}")


def start(name, args, env):
    log = open(os.path.join(WORK, f"{name}.log"), "w")
    procs[name] = subprocess.Popen(args, env=env, stdout=log, stderr=subprocess.STDOUT,
                                   cwd=WORK)


def stop_all():
    for name in ("app", "wayvnc", "sway"):
        p = procs.get(name)
        if p is not None and p.poll() is None:
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()


def start_sway():
    runtime = os.path.join(WORK, "runtime")
    os.mkdir(runtime, 0o700)
    config = os.path.join(WORK, "sway.config")
    with open(config, "w") as f:
        f.write(f"""xwayland disable
output * mode {OUTPUT[0]}x{OUTPUT[1]} position 0 0
default_border none
default_floating_border none
focus_follows_mouse no
for_window [app_id="{APP_ID}"] floating enable
""")
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime, HOME=WORK, WLR_BACKENDS="headless",
               WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman", WLR_HEADLESS_OUTPUTS="1")
    for var in ("DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK", "QT_QPA_PLATFORM"):
        env.pop(var, None)
    start("sway", ["sway", "--config", config], env)
    end = time.monotonic() + 20
    while time.monotonic() < end:
        names = os.listdir(runtime)
        display = next((n for n in names if n.startswith("wayland-") and not n.endswith(".lock")),
                       None)
        ipc = next((n for n in names if n.startswith("sway-ipc.")), None)
        if display and ipc:
            env["WAYLAND_DISPLAY"] = display
            env["SWAYSOCK"] = os.path.join(runtime, ipc)
            return env
        if procs["sway"].poll() is not None:
            lines = open(os.path.join(WORK, "sway.log"), errors="replace").read().splitlines()
            print("SKIP: sway cannot start here:\n  " + "\n  ".join(lines[-5:]))
            sys.exit(77)
        time.sleep(0.1)
    fail("sway made no sockets")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def tree(env):
    out = subprocess.run(["swaymsg", "-t", "get_tree", "-r"], env=env, capture_output=True,
                         text=True, timeout=10)
    if out.returncode != 0:
        fail(f"swaymsg: {out.stderr.strip()}")
    return json.loads(out.stdout)


def windows(env):
    """The editor's windows on screen, oldest first: [(id, rect dict)]."""
    found = []

    def walk(node):
        if node.get("app_id") == APP_ID and node.get("visible", True):
            found.append((node["id"], node["rect"]))
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            walk(child)

    walk(tree(env))
    return sorted(found)


def shot(env):
    """A screenshot of the whole output: (width, height, rgb(x, y))."""
    path = os.path.join(WORK, "shot.ppm")
    out = subprocess.run(["grim", "-t", "ppm", path], env=env, capture_output=True, text=True,
                         timeout=20)
    if out.returncode != 0:
        fail(f"grim: {out.stderr.strip()}")
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:  # P6, width, height, maximum, separated by whitespace
        while data[pos:pos + 1].isspace():
            pos += 1
        start_ = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start_:pos])
    pos += 1
    if fields[0] != b"P6" or fields[3] != b"255":
        fail(f"grim wrote an unexpected picture: {fields}")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos:]

    def rgb(x, y):
        o = 3 * (y * width + x)
        return tuple(pixels[o:o + 3])

    return width, height, rgb


def settled_shot(env, vnc):
    """A screenshot once two in a row agree, with the pointer parked where it hides nothing."""
    vnc.move(OUTPUT[0] - 2, OUTPUT[1] - 2)
    prev = None
    for _ in range(50):
        time.sleep(0.2)
        current = shot(env)
        pixels = bytes(b for y in range(0, current[1], 7) for x in range(0, current[0], 7)
                       for b in current[2](x, y))
        if pixels == prev:
            return current
        prev = pixels
    fail("the screen never settled")


def settled_rect(env, window_id):
    prev = None
    for _ in range(50):
        time.sleep(0.2)
        rect = dict(windows(env)).get(window_id)
        if rect is None:
            fail("the editor's window went away")
        if rect == prev:
            return rect
        prev = rect
    fail("the window never came to rest")


def main():
    env = start_sway()
    port = free_port()
    start("wayvnc", ["wayvnc", "127.0.0.1", str(port)], env)

    def connect():
        try:
            return RfbInput("127.0.0.1", port)
        except OSError:
            if procs["wayvnc"].poll() is not None:
                fail("wayvnc ended")
            return None

    vnc = wait_for("wayvnc", connect)
    if (vnc.width, vnc.height) != OUTPUT:
        fail(f"the VNC desktop is {vnc.width}x{vnc.height}, want {OUTPUT}")

    app_env = dict(env, XDG_SESSION_TYPE="wayland", HOME=WORK,
                   XDG_CONFIG_HOME=os.path.join(WORK, "config"),
                   XDG_STATE_HOME=os.path.join(WORK, "state"))
    start("app", [os.path.join(WORK, "tsubu")], app_env)
    window_id, rect = wait_for("the editor's window", lambda: (windows(env) or [None])[0])
    rect = settled_rect(env, window_id)
    passed = 0

    # A press paints the cell under the pointer and the canvas pixel, and nothing beside them.
    def cell_centre(r, c, rr):
        return r["x"] + VIEW[0] + 12 * c + 6, r["y"] + VIEW[1] + 12 * rr + 6

    def look(r, c, rr):
        _, _, rgb = settled_shot(env, vnc)
        view = rgb(*cell_centre(r, c, rr))
        canvas = rgb(r["x"] + CANVAS[0] + c, r["y"] + CANVAS[1] + rr)
        return view, canvas

    col, row = 5, 7
    if look(rect, col, row) != (WHITE, WHITE) or look(rect, col + 1, row) != (WHITE, WHITE):
        fail(f"cells ({col},{row}) and ({col + 1},{row}) are not white at start")
    vnc.click(*cell_centre(rect, col, row))
    painted, beside = look(rect, col, row), look(rect, col + 1, row)
    if painted != (BLACK, BLACK):
        fail(f"after a press in cell ({col},{row}) the view and canvas show {painted}, want black")
    if beside != (WHITE, WHITE):
        fail(f"the press painted beside its cell too: {beside}")
    passed += 1

    # The empty part of the title strip, between the menu button and the close button.
    dx, dy = -150, -90
    grab = (rect["x"] + rect["width"] - 60, rect["y"] + TITLE_HEIGHT // 2)
    vnc.drag(grab, (grab[0] + dx, grab[1] + dy))
    moved = settled_rect(env, window_id)
    want = (rect["x"] + dx, rect["y"] + dy, rect["width"], rect["height"])
    got = (moved["x"], moved["y"], moved["width"], moved["height"])
    if got[2:] != want[2:] or any(abs(g - w) > SLACK for g, w in zip(got, want)):
        fail(f"dragging the title strip by ({dx},{dy}) left the window at {got}, want {want}")
    passed += 1

    # The right edge, within the sizing frame's margin.
    wider = 120
    edge = (moved["x"] + moved["width"] - 2, moved["y"] + moved["height"] // 2)
    vnc.drag(edge, (edge[0] + wider, edge[1]))
    resized = settled_rect(env, window_id)
    want = (moved["x"], moved["y"], moved["width"] + wider, moved["height"])
    got = (resized["x"], resized["y"], resized["width"], resized["height"])
    if got[:2] != want[:2] or got[3] != want[3] or abs(got[2] - want[2]) > SLACK:
        fail(f"dragging the right edge by {wider} left the window at {got}, want {want}")
    # Laid out again for its new width: the strip reaches the new right side.
    _, _, rgb = settled_shot(env, vnc)
    strip = rgb(resized["x"] + resized["width"] - 60, resized["y"] + 20)
    if strip != TEAL:
        fail(f"the title strip near the new right side is {strip}, want {TEAL}")
    passed += 1

    # Esc with an unsaved change asks; the No button closes the editor without saving.
    vnc.key(KEY_ESCAPE)
    box_id, box = wait_for("the close question",
                           lambda: next(((i, r) for i, r in windows(env) if i != window_id), None))
    box = settled_rect(env, box_id)
    no = find_no_button(settled_shot(env, vnc)[2], box)
    vnc.click(*no)
    wait_for("the editor to end", lambda: procs["app"].poll() is not None, timeout=10,
             app_may_end=True)
    if procs["app"].returncode != 0:
        fail(f"the editor ended with status {procs['app'].returncode}")
    saved = [n for n in os.listdir(WORK) if n.lower().endswith(".ico")]
    if saved:
        fail(f"No saved the drawing anyway: {saved}")
    passed += 1
    vnc.close()
    print(f"smoke_sway: {passed} passed, 0 failed")


def find_no_button(rgb, box):
    """The centre of the question's No button: of the two buttons in the bottom row, the one
    that is not the default (Yes is, and the style marks it with its highlight colour)."""
    left, top, width, height = box["x"], box["y"], box["width"], box["height"]
    background = rgb(left + width - 3, top + height - 3)
    buttons = []  # [left, right] spans of the row that differ from the background
    for y in range(top + height - 12, top + height // 2, -1):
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
        fail("the close question has no two buttons in its bottom row")

    def bluish(span, y):
        (x0, x1) = span
        for yy in range(y - 14, y + 1):
            for x in range(x0, x1 + 1):
                r, g, b = rgb(x, yy)
                if b > r + 60 and b > g + 20:
                    return True
        return False

    plain = [b for b in buttons if not bluish(*b)]
    if len(plain) != 1:
        fail("cannot tell the default button of the close question from the other")
    (x0, x1), y = plain[0]
    return (x0 + x1) // 2, y - 6


try:
    main()
finally:
    stop_all()
