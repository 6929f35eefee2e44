#!/usr/bin/env python3
"""The real editor under a headless sway, driven with real input through wayvnc.

usage: sway_input.py WORK APP_ID
WORK holds the editor as WORK/tsubu and is this run's private folder (sway wants its runtime
folder to be the user's own). Exits 77 when sway cannot start here, 1 on a failure.

The steps are desktop.check_all's: a press paints the cell under the pointer (read back from a
grim screenshot); dragging the empty part of the title strip moves the window and dragging its
right edge widens it (the window's rectangle read from swaymsg -t get_tree); Esc after the change
shows the close question, and its No button closes the editor without saving.
"""
import json
import os
import socket
import subprocess
import sys
import time

import desktop
from desktop import fail, wait_for, wait_for_compositor
from rfb import KEY_ESCAPE, RfbInput

WORK, APP_ID = sys.argv[1], sys.argv[2]
OUTPUT = (1024, 768)
# The compositor follows the pointer from where it is when the editor's move or resize request
# arrives, which may be a step or so after the press: that much of a drag may be lost.
SLACK = 12


def start_sway(procs):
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
    procs.start("sway", ["sway", "--config", config], env)

    def sockets():
        names = os.listdir(runtime)
        display = next((n for n in names if n.startswith("wayland-") and not n.endswith(".lock")),
                       None)
        ipc = next((n for n in names if n.startswith("sway-ipc.")), None)
        return (display, ipc) if display and ipc else None

    display, ipc = wait_for_compositor(procs, "sway", "sway", sockets, "sway made no sockets",
                                       timeout=20.0)
    env["WAYLAND_DISPLAY"] = display
    env["SWAYSOCK"] = os.path.join(runtime, ipc)
    return env


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Sway:
    """Input through wayvnc, which gives sway's seat a pointer and a keyboard; pictures by grim;
    windows from sway's own tree."""

    def __init__(self, procs):
        self.size = OUTPUT
        self.env = start_sway(procs)
        port = free_port()
        procs.start("wayvnc", ["wayvnc", "127.0.0.1", str(port)], self.env)

        def connect():
            try:
                return RfbInput("127.0.0.1", port)
            except OSError:
                if procs.ended("wayvnc"):
                    fail("wayvnc ended")
                return None

        self.vnc = wait_for("wayvnc", connect)
        if (self.vnc.width, self.vnc.height) != OUTPUT:
            fail(f"the VNC desktop is {self.vnc.width}x{self.vnc.height}, want {OUTPUT}")
        self.move, self.press, self.release = self.vnc.move, self.vnc.press, self.vnc.release

    def key_escape(self):
        self.vnc.key(KEY_ESCAPE)

    def close(self):
        self.vnc.close()

    def picture(self):
        path = os.path.join(WORK, "shot.ppm")
        out = subprocess.run(["grim", "-t", "ppm", path], env=self.env, capture_output=True,
                             text=True, timeout=20)
        if out.returncode != 0:
            fail(f"grim: {out.stderr.strip()}")
        data = open(path, "rb").read()
        fields, pos = [], 0
        while len(fields) < 4:  # P6, width, height, maximum, separated by whitespace
            while data[pos:pos + 1].isspace():
                pos += 1
            start = pos
            while not data[pos:pos + 1].isspace():
                pos += 1
            fields.append(data[start:pos])
        pos += 1
        if fields[0] != b"P6" or fields[3] != b"255":
            fail(f"grim wrote an unexpected picture: {fields}")
        return desktop.Picture(int(fields[1]), int(fields[2]), data[pos:])

    def windows(self):
        """The editor's windows on screen, oldest first: [(id, rect dict)]."""
        out = subprocess.run(["swaymsg", "-t", "get_tree", "-r"], env=self.env,
                             capture_output=True, text=True, timeout=10)
        if out.returncode != 0:
            fail(f"swaymsg: {out.stderr.strip()}")
        found = []

        def walk(node):
            if node.get("app_id") == APP_ID and node.get("visible", True):
                found.append((node["id"], node["rect"]))
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)

        walk(json.loads(out.stdout))
        return sorted(found)

    def settled_rect(self, window_id):
        prev = None
        for _ in range(50):
            time.sleep(0.2)
            rect = dict(self.windows()).get(window_id)
            if rect is None:
                fail("the editor's window went away")
            if rect == prev:
                return {k: rect[k] for k in ("x", "y", "width", "height")}
            prev = rect
        fail("the window never came to rest")


class SwayGestures(desktop.Gestures):
    """Rectangles from sway's tree rather than from pictures."""

    def window_rect(self):
        self.window_id = wait_for("the editor's window", lambda: (self.d.windows() or [None])[0])[0]
        return self.d.settled_rect(self.window_id)

    def question_rect(self, before, pic):
        box_id = next((i for i, _ in self.d.windows() if i != self.window_id), None)
        return box_id and self.d.settled_rect(box_id)


def main():
    app_env = {"HOME": WORK, "XDG_CONFIG_HOME": os.path.join(WORK, "config"),
               "XDG_STATE_HOME": os.path.join(WORK, "state")}
    desktop.run(WORK, Sway, "smoke_sway", app_env, gestures=SwayGestures, slack=SLACK)


if __name__ == "__main__":
    main()
