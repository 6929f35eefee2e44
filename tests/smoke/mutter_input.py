#!/usr/bin/python3
"""The real editor under GNOME's compositor (a headless mutter with one virtual monitor), driven
with real input through mutter's RemoteDesktop interface and seen through its ScreenCast stream.

usage: mutter_input.py WORK APP_ID   (inside a private session bus: dbus-run-session)
WORK holds the editor as WORK/tsubu and is this run's private folder. Exits 77 when mutter
cannot start here, 1 on a failure. desktop.check_all says what is checked.

Absolute pointer motion in a RemoteDesktop session is given in the coordinates of one of its
ScreenCast streams, so the session records the monitor; the same stream, read through PipeWire
with GStreamer, gives the screen pictures (without the pointer drawn into them).

mutter moves a window by the whole of a title-strip drag, in one step or many: it measures the
move from where the button went down, so a jump to the end 0.1 s before the release moves the
window all the way although the editor asks to be moved only after the jump. A picture taken
within about half a second of the release may still show the window part of the way, at one of
the drag's steps (two thirds of a drag of three steps), since the stream's frames come after the
compositor's, and none comes while nothing changes: the checks wait for what they expect. A
release that reaches mutter before the editor's move request (a press, a jump and a release with
no pause) moves nothing.
"""
import os
import sys
import time

import gi

gi.require_version("Gst", "1.0")
from gi.repository import Gio, GLib, Gst  # noqa: E402

import desktop  # noqa: E402
from desktop import bus_has_name, fail, wait_for, wait_for_compositor  # noqa: E402

WORK, APP_ID = sys.argv[1:3]
OUTPUT = (1280, 1024)
DISPLAY_NAME = "tsubu-smoke"
BTN_LEFT = 0x110
KEY_ESC, KEY_LEFTSHIFT = 1, 42  # evdev codes
MUTTER = "org.gnome.Mutter"


class Mutter:
    def __init__(self, procs):
        self.size = OUTPUT
        runtime = os.path.join(WORK, "runtime")
        os.mkdir(runtime, 0o700)
        env = dict(os.environ, XDG_RUNTIME_DIR=runtime, HOME=WORK,
                   XDG_CONFIG_HOME=os.path.join(WORK, "config"),
                   XDG_CACHE_HOME=os.path.join(WORK, "cache"),
                   XDG_STATE_HOME=os.path.join(WORK, "state"),
                   XDG_DATA_HOME=os.path.join(WORK, "data"), GSETTINGS_BACKEND="memory")
        for var in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            env.pop(var, None)
        self.env = env
        os.environ.update(env)  # GStreamer's PipeWire source and its registry read these
        # PipeWire carries the ScreenCast stream; WirePlumber is its session manager.
        procs.start("pipewire", ["pipewire"], env)
        wait_for("PipeWire's socket",
                 lambda: os.path.exists(os.path.join(runtime, "pipewire-0")) or
                 procs.ended("pipewire"))
        if procs.ended("pipewire"):
            fail("pipewire did not start")
        procs.start("wireplumber", ["wireplumber"], env)
        procs.start("mutter", [
            "mutter", "--headless", "--wayland", "--no-x11", "--wayland-display", DISPLAY_NAME,
            "--virtual-monitor", f"{OUTPUT[0]}x{OUTPUT[1]}"], env)
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        wait_for_compositor(
            procs, "mutter", "mutter",
            lambda: (bus_has_name(self.bus, f"{MUTTER}.RemoteDesktop") and
                     os.path.exists(os.path.join(runtime, DISPLAY_NAME))),
            "mutter made no Wayland socket or RemoteDesktop interface")
        env["WAYLAND_DISPLAY"] = DISPLAY_NAME

        # A RemoteDesktop session and a ScreenCast session linked to it, recording the monitor.
        self.session = self._call("/org/gnome/Mutter/RemoteDesktop", f"{MUTTER}.RemoteDesktop",
                                  "CreateSession", None)[0]
        session_id = self._call(self.session, "org.freedesktop.DBus.Properties", "Get",
                                GLib.Variant("(ss)", (f"{MUTTER}.RemoteDesktop.Session",
                                                      "SessionId")))[0]
        cast = self._call("/org/gnome/Mutter/ScreenCast", f"{MUTTER}.ScreenCast",
                          "CreateSession",
                          GLib.Variant("(a{sv})", ({
                              "remote-desktop-session-id": GLib.Variant("s", session_id)},)))[0]
        # cursor-mode 0: the pointer is not drawn into the pictures
        self.stream = self._call(cast, f"{MUTTER}.ScreenCast.Session", "RecordMonitor",
                                 GLib.Variant("(sa{sv})", ("", {
                                     "cursor-mode": GLib.Variant("u", 0)})))[0]
        nodes = []
        self.bus.signal_subscribe(None, f"{MUTTER}.ScreenCast.Stream",
                                  "PipeWireStreamAdded", self.stream, None,
                                  Gio.DBusSignalFlags.NONE,
                                  lambda *args: nodes.append(args[5].unpack()[0]))
        self._call(self.session, f"{MUTTER}.RemoteDesktop.Session", "Start", None)
        context = GLib.MainContext.default()
        end = time.monotonic() + 20
        while not nodes:
            if time.monotonic() > end:
                fail("the ScreenCast stream never reached PipeWire")
            context.iteration(False)
            time.sleep(0.02)

        # The seat has a keyboard only from the session's first key on, and a client that binds it
        # then misses that key's press: a Shift tapped now makes the keyboard before the editor.
        self._notify("NotifyKeyboardKeycode", "(ub)", (KEY_LEFTSHIFT, True))
        self._notify("NotifyKeyboardKeycode", "(ub)", (KEY_LEFTSHIFT, False))

        Gst.init(None)
        self.pipeline = Gst.parse_launch(
            f"pipewiresrc path={nodes[0]} always-copy=true ! videoconvert ! "
            "video/x-raw,format=BGRx ! appsink name=sink sync=false max-buffers=1 drop=true "
            "enable-last-sample=true")
        self.sink = self.pipeline.get_by_name("sink")
        self.pipeline.set_state(Gst.State.PLAYING)
        bus = self.pipeline.get_bus()

        def first_frame():
            message = bus.pop_filtered(Gst.MessageType.ERROR)
            if message is not None:
                fail(f"reading the ScreenCast stream: {message.parse_error()[0].message}")
            return self.sink.get_property("last-sample") is not None

        wait_for("the first frame of the ScreenCast stream", first_frame)

    def _call(self, path, interface, method, args):
        service = MUTTER + (".ScreenCast" if ".ScreenCast" in interface else ".RemoteDesktop")
        try:
            reply = self.bus.call_sync(service, path, interface, method, args, None,
                                       Gio.DBusCallFlags.NONE, 10000, None)
        except GLib.Error as e:
            fail(f"{interface}.{method}: {e.message}")
        return reply.unpack()

    def _notify(self, method, signature, args):
        self._call(self.session, f"{MUTTER}.RemoteDesktop.Session", method,
                   GLib.Variant(signature, args))

    def move(self, x, y):
        self._notify("NotifyPointerMotionAbsolute", "(sdd)", (self.stream, x, y))

    def press(self):
        self._notify("NotifyPointerButton", "(ib)", (BTN_LEFT, True))

    def release(self):
        self._notify("NotifyPointerButton", "(ib)", (BTN_LEFT, False))

    def key_escape(self):
        self._notify("NotifyKeyboardKeycode", "(ub)", (KEY_ESC, True))
        time.sleep(0.03)
        self._notify("NotifyKeyboardKeycode", "(ub)", (KEY_ESC, False))

    def picture(self):
        sample = self.sink.get_property("last-sample")
        s = sample.get_caps().get_structure(0)
        width, height = s.get_value("width"), s.get_value("height")
        buffer = sample.get_buffer()
        ok, info = buffer.map(Gst.MapFlags.READ)
        if not ok:
            fail("cannot read a frame of the ScreenCast stream")
        try:
            data = bytes(info.data)
        finally:
            buffer.unmap(info)
        return desktop.picture_from_bgrx(width, height, len(data) // height, data)

    def close(self):
        self.pipeline.set_state(Gst.State.NULL)


def main():
    desktop.run(WORK, Mutter, "smoke_gnome", {"XDG_CURRENT_DESKTOP": "GNOME"})


if __name__ == "__main__":
    main()
