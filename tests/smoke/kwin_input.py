#!/usr/bin/python3
"""The real editor under KDE's compositor (kwin_wayland --virtual), driven with real input
through KWin's fake-input protocol and seen through its ScreenShot2 interface.

usage: kwin_input.py WORK APP_ID   (inside a private session bus: dbus-run-session)
WORK holds the editor as WORK/tsubu and is this run's private folder. Exits 77 when KWin
cannot start here, 1 on a failure. desktop.check_all says what is checked.

KWin offers org_kde_kwin_fake_input and ScreenShot2 only to programs whose desktop file asks for
them (X-KDE-Wayland-Interfaces, X-KDE-DBUS-Restricted-Interfaces), found by the path of the
program that connects, the first entry whose Exec names it. Debian's own entry for the Python
interpreter may come first, so the test runs under a private copy of the interpreter that only
this run's entry names. The fake-input client is a few Wayland requests written on KWin's socket
by hand (Debian packages no Python binding for Wayland).
"""
import os
import shutil
import socket
import struct
import sys
import time

from gi.repository import Gio, GLib

import desktop
from desktop import bus_has_name, fail, wait_for_compositor

WORK, APP_ID = sys.argv[1:3]
PROGRAM = os.path.join(os.path.realpath(WORK), "tsubu-smoke-input")
if os.path.realpath(sys.executable) != PROGRAM:
    shutil.copyfile(os.path.realpath(sys.executable), PROGRAM)
    os.chmod(PROGRAM, 0o755)
    os.execv(PROGRAM, [PROGRAM, os.path.abspath(__file__), *sys.argv[1:]])
OUTPUT = (1280, 1024)
DISPLAY_NAME = "tsubu-smoke"
BTN_LEFT = 0x110
KEY_ESC = 1  # evdev codes
SCREENSHOT = "org.kde.KWin.ScreenShot2"


class Wayland:
    """Just enough of a Wayland client to bind one global and send it requests."""

    DISPLAY, REGISTRY = 1, 2

    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.next_id = 3
        self.buffer = b""
        self.globals = {}  # interface: (name, version)
        self.send(self.DISPLAY, 1, self.REGISTRY)  # wl_display.get_registry
        self.roundtrip()

    @staticmethod
    def _arg(value):
        if isinstance(value, str):
            data = value.encode() + b"\0"
            return struct.pack("=I", len(data)) + data + b"\0" * (-len(data) % 4)
        if isinstance(value, float):  # wl_fixed: 24.8
            return struct.pack("=i", round(value * 256))
        return struct.pack("=I", value)

    def send(self, obj, opcode, *args):
        body = b"".join(self._arg(a) for a in args)
        self.sock.sendall(struct.pack("=II", obj, (8 + len(body)) << 16 | opcode) + body)

    def new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def roundtrip(self):
        """Sends wl_display.sync and reads events until its callback is done."""
        callback = self.new_id()
        self.send(self.DISPLAY, 0, callback)
        while True:
            obj, opcode, body = self._event()
            if obj == self.DISPLAY and opcode == 0:  # wl_display.error
                _, code, length = struct.unpack_from("=III", body)
                fail(f"KWin refused a request (code {code}): {body[12:12 + length - 1].decode()}")
            if obj == self.REGISTRY and opcode == 0:  # wl_registry.global
                name, length = struct.unpack_from("=II", body)
                interface = body[8:8 + length - 1].decode()
                version = struct.unpack_from("=I", body, 8 + length + (-length % 4))[0]
                self.globals[interface] = (name, version)
            if obj == callback:
                return

    def _event(self):
        while True:
            if len(self.buffer) >= 8:
                obj, size_opcode = struct.unpack_from("=II", self.buffer)
                size = size_opcode >> 16
                if len(self.buffer) >= size:
                    body, self.buffer = self.buffer[8:size], self.buffer[size:]
                    return obj, size_opcode & 0xFFFF, body
            chunk = self.sock.recv(4096)
            if not chunk:
                fail("KWin closed the Wayland connection")
            self.buffer += chunk

    def bind(self, interface, version):
        if interface not in self.globals:
            fail(f"KWin offers no {interface} to this program (its desktop file)")
        name, offered = self.globals[interface]
        obj = self.new_id()
        self.send(self.REGISTRY, 0, name, interface, min(version, offered), obj)
        return obj


class KWin:
    def __init__(self, procs):
        self.size = OUTPUT
        runtime = os.path.join(WORK, "runtime")
        os.mkdir(runtime, 0o700)
        data = os.path.join(WORK, "data")
        os.makedirs(os.path.join(data, "applications"))
        with open(os.path.join(data, "applications", "tsubu-smoke-input.desktop"), "w") as f:
            f.write(f"""[Desktop Entry]
Type=Application
Name=tsubu smoke test input
NoDisplay=true
Exec={PROGRAM}
X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input
X-KDE-DBUS-Restricted-Interfaces={SCREENSHOT}
""")
        env = dict(os.environ, XDG_RUNTIME_DIR=runtime, HOME=WORK, XDG_DATA_HOME=data,
                   XDG_CONFIG_HOME=os.path.join(WORK, "config"),
                   XDG_CACHE_HOME=os.path.join(WORK, "cache"),
                   XDG_STATE_HOME=os.path.join(WORK, "state"))
        for var in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            env.pop(var, None)
        self.env = env
        # The installed binary carries a file capability (to raise its own limits) that a
        # process without it may not exec here; a copy carries none.
        binary = os.path.join(WORK, "kwin_wayland")
        shutil.copyfile(shutil.which("kwin_wayland"), binary)
        os.chmod(binary, 0o755)
        procs.start("kwin", [
            binary, "--virtual", "--width", str(OUTPUT[0]), "--height", str(OUTPUT[1]),
            "--socket", DISPLAY_NAME, "--no-lockscreen", "--no-global-shortcuts",
            "--no-kactivities"], env)
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        wait_for_compositor(
            procs, "kwin", "KWin",
            lambda: (bus_has_name(self.bus, SCREENSHOT) and
                     os.path.exists(os.path.join(runtime, DISPLAY_NAME))),
            "KWin made no Wayland socket or screenshot interface")
        env["WAYLAND_DISPLAY"] = DISPLAY_NAME

        self.wayland = Wayland(os.path.join(runtime, DISPLAY_NAME))
        self.input = self.wayland.bind("org_kde_kwin_fake_input", 4)
        self._request(0, "tsubu smoke test", "real input for the editor's smoke test")

    def _request(self, opcode, *args):
        self.wayland.send(self.input, opcode, *args)
        self.wayland.roundtrip()

    def move(self, x, y):
        self._request(9, float(x), float(y))  # pointer_motion_absolute

    def press(self):
        self._request(2, BTN_LEFT, 1)  # button, pressed

    def release(self):
        self._request(2, BTN_LEFT, 0)

    def key_escape(self):
        self._request(10, KEY_ESC, 1)  # keyboard_key, pressed
        time.sleep(0.03)
        self._request(10, KEY_ESC, 0)

    def picture(self):
        read_end, write_end = os.pipe()
        fds = Gio.UnixFDList.new()
        fds.append(write_end)
        os.close(write_end)
        try:
            reply, _ = self.bus.call_with_unix_fd_list_sync(
                SCREENSHOT, "/org/kde/KWin/ScreenShot2", SCREENSHOT, "CaptureWorkspace",
                GLib.Variant("(a{sv}h)", ({"native-resolution": GLib.Variant("b", True)}, 0)),
                None, Gio.DBusCallFlags.NONE, 10000, fds, None)
        except GLib.Error as e:
            os.close(read_end)
            fail(f"ScreenShot2.CaptureWorkspace: {e.message}")
        for fd in fds.steal_fds():  # this process's copy of the write end: the read ends
            os.close(fd)
        meta = reply.unpack()[0]
        chunks = []
        with os.fdopen(read_end, "rb") as f:
            while chunk := f.read(1 << 20):
                chunks.append(chunk)
        data = b"".join(chunks)
        # QImage formats 4, 5 and 6 (RGB32, ARGB32 and its premultiplied form) are 32-bit words
        # 0xAARRGGBB, stored B, G, R, A on this machine; the screen is opaque.
        if meta.get("type") != "raw" or meta.get("format") not in (4, 5, 6):
            fail(f"ScreenShot2 gave a picture of an unexpected kind: {meta}")
        return desktop.picture_from_bgrx(meta["width"], meta["height"], meta["stride"], data)

    def close(self):
        self.wayland.sock.close()


def main():
    desktop.run(WORK, KWin, "smoke_kde", {"XDG_CURRENT_DESKTOP": "KDE"})


if __name__ == "__main__":
    main()
