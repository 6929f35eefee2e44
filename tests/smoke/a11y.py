#!/usr/bin/python3
"""The real editor as a screen reader finds it, through AT-SPI (pyatspi, Debian's python3-pyatspi,
hence /usr/bin/python3). Run by a11y.sh inside a private session bus with its own accessibility
bus and a virtual X server.

  a11y.py bus           exit 0 once the accessibility bus answers; 77 when it never does
  a11y.py run EDITOR    start the editor (listening for its events first, as a screen reader
                        that runs before it does), read its tree and work it: every button,
                        picture and palette cell has a name; a tool's press action chooses it
                        (its checked state, the events a screen reader hears, the highlight on
                        the screen); a palette cell's press action gives the left button its
                        colour (the left box's name and the screen); the close button's press
                        action closes it, and it ends with status 0.
"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_frame import read_xwd  # noqa: E402

STRIP, HIGHLIGHT = (0, 128, 128), (0, 160, 160)
failures = []


class Failed(Exception):
    pass


def fail(message):
    raise Failed("\n  ".join(failures + [message]))


def bus_answers():
    from gi.repository import Gio, GLib
    end, last = time.monotonic() + 20, "no answer"
    while time.monotonic() < end:
        try:
            session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
            reply = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                      "GetAddress", None, GLib.VariantType("(s)"),
                                      Gio.DBusCallFlags.NONE, 5000, None)
            address = reply.unpack()[0]
            flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                     | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
            Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
            return True
        except GLib.Error as e:
            last = e.message
            time.sleep(0.2)
    print(f"the accessibility bus does not answer: {last}")
    return False


class Editor:
    def __init__(self, command):
        import pyatspi
        self.at = pyatspi
        self.events = []
        self.at.Registry.registerEventListener(self.events.append, "object:state-changed:checked")
        self.process = subprocess.Popen(command)
        self.pid = self.process.pid
        self.app = self.wait(self.find_app, "the editor on the accessibility bus")

    # Polls until cond() gives something true, letting AT-SPI events in between.
    def wait(self, cond, what, timeout=30):
        from gi.repository import GLib
        end = time.monotonic() + timeout
        while True:
            while GLib.MainContext.default().iteration(False):
                pass
            got = cond()
            if got:
                return got
            if self.process.poll() is not None:
                fail(f"{what}: the editor ended with status {self.process.returncode}")
            if time.monotonic() > end:
                fail(f"{what}: not seen in {timeout} s")
            time.sleep(0.05)

    def find_app(self):
        desktop = self.at.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.get_process_id() == self.pid and app.childCount > 0:
                return app
        return None

    # Every object under the application, with its path of roles, read afresh.
    def tree(self):
        self.app.clear_cache()
        found = []

        def walk(obj, path):
            found.append((path, obj))
            for i in range(obj.childCount):
                child = obj.getChildAtIndex(i)
                if child is not None:
                    walk(child, f"{path}/{child.getRoleName()}[{i}]")
        walk(self.app, "application")
        return found

    def role(self, obj):
        return obj.getRole()

    def checked(self, obj):
        obj.clear_cache()
        return obj.getState().contains(self.at.STATE_CHECKED)

    def name(self, obj):
        obj.clear_cache()
        return obj.name

    def press(self, obj):
        action = obj.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        if "Press" not in names:
            fail(f"{obj.getRoleName()} {obj.name!r} has no press action, only {names}")
        action.doAction(names.index("Press"))

    def extents(self, obj):
        e = obj.queryComponent().getExtents(self.at.DESKTOP_COORDS)
        return e.x, e.y, e.width, e.height


def screen():
    with tempfile.NamedTemporaryFile(suffix=".xwd") as shot:
        subprocess.run(["xwd", "-silent", "-root", "-out", shot.name], check=True)
        return read_xwd(shot.name)[2]


def check(ed):
    at = ed.at
    nodes = ed.tree()
    frames = [o for _, o in nodes if ed.role(o) == at.ROLE_FRAME]
    if len(frames) != 1 or frames[0].name != "tsubu":
        failures.append(f"one frame named by the window title: {[f.name for f in frames]}")

    # Every control a screen reader lands on has a name.
    named_roles = {at.ROLE_PUSH_BUTTON, at.ROLE_IMAGE}
    choosers = [o for _, o in nodes if ed.role(o) == at.ROLE_COLOR_CHOOSER]
    for path, obj in nodes:
        if (ed.role(obj) in named_roles or obj.parent in choosers) and not obj.name:
            failures.append(f"no name: {path}")
    images = [o.name for _, o in nodes if ed.role(o) == at.ROLE_IMAGE]
    if len(images) != 2:
        failures.append(f"the edit view and the canvas as pictures: {images}")

    bars = [o for _, o in nodes if ed.role(o) == at.ROLE_TOOL_BAR]
    if len(bars) != 1:
        fail(f"one tool bar, found {len(bars)}")
    buttons = [bars[0].getChildAtIndex(i) for i in range(bars[0].childCount)]
    buttons = [b for b in buttons if ed.role(b) == at.ROLE_PUSH_BUTTON]
    names = [b.name for b in buttons]
    if len(set(names)) != len(names):
        failures.append(f"tool bar buttons share names: {names}")
    chosen = [i for i, b in enumerate(buttons) if ed.checked(b)]
    if len(chosen) != 1:
        fail(f"one tool checked at start, found {[names[i] for i in chosen]}")

    if len(choosers) != 1 or choosers[0].childCount == 0:
        fail("a palette (colour chooser) with its cells")
    palette = choosers[0]
    cells = [palette.getChildAtIndex(i) for i in range(palette.childCount)]
    cell_names = [c.name for c in cells]
    if len(set(cell_names)) != len(cell_names):
        failures.append(f"palette cells share names: {cell_names}")
    if any(ed.role(c) != at.ROLE_PUSH_BUTTON for c in cells):
        failures.append("palette cells that are not buttons")
    lefts = [o for _, o in nodes if ed.role(o) == at.ROLE_PUSH_BUTTON
             and o.name.startswith("左ボタン：")]
    if len(lefts) != 1:
        fail(f"one colour box named for the left button: {[o.name for o in lefts]}")
    left = lefts[0]
    print(f"tree: {len(nodes)} objects, {len(buttons)} tool bar buttons, {len(cells)} palette "
          f"cells, pictures {images}")

    # A tool's press action chooses it: its checked state, the events a screen reader hears,
    # and the highlight behind its button on the screen.
    old, new = buttons[chosen[0]], buttons[chosen[0] + 1]
    ed.press(new)
    ed.wait(lambda: ed.checked(new) and not ed.checked(old),
            f"{new.name!r} checked and {old.name!r} not, after the press action")
    ed.wait(lambda: {e.source.name for e in ed.events if e.source is not None}
            >= {old.name, new.name},
            f"checked-state events of {old.name!r} and {new.name!r}")

    def below(button):  # a pixel of the highlight box, just under the button
        x, y, w, h = ed.extents(button)
        return x + w // 2, y + h
    ed.wait(lambda: (lambda rgb: rgb(*below(new)) == HIGHLIGHT and rgb(*below(old)) == STRIP)(
            screen()), f"the highlight under {new.name!r} on the screen")
    print(f"tool: the press action chose {new.name!r} in place of {old.name!r}")

    # A palette cell's press action gives the left button its colour.
    colour = ed.name(left).split("：", 1)[1]
    cell = next(c for c in cells if c.name != colour)
    ed.press(cell)
    want = f"左ボタン：{cell.name}"
    ed.wait(lambda: ed.name(left) == want, f"the left box named {want!r}")

    def middle(obj):
        x, y, w, h = ed.extents(obj)
        return x + w // 2, y + h // 2
    ed.wait(lambda: (lambda rgb: rgb(*middle(left)) == rgb(*middle(cell)))(screen()),
            f"the left box showing the colour of the cell {cell.name!r}")
    print(f"palette: the press action on {cell.name!r} named the left box {want!r}")

    if failures:
        fail(f"{len(failures)} failures above")

    # The close button's press action closes the editor, which has nothing to ask.
    close = [b for b in buttons if b.name == "終了"]
    if not close:
        fail(f"a close button named 終了 among {names}")
    ed.press(close[0])
    try:
        status = ed.process.wait(timeout=30)
    except subprocess.TimeoutExpired:
        fail("the close button's press action did not close the editor")
    if status != 0:
        fail(f"the editor ended with status {status}")
    print("close: the close button's press action ended the editor with status 0")


def main():
    if sys.argv[1:2] == ["bus"]:
        sys.exit(0 if bus_answers() else 77)
    if sys.argv[1:2] != ["run"] or len(sys.argv) != 3:
        sys.exit(__doc__)
    ed = None
    try:
        ed = Editor(sys.argv[2:])
        check(ed)
    except Failed as e:
        print(f"FAIL:\n  {e}")
        sys.exit(1)
    finally:
        if ed and ed.process.poll() is None:
            ed.process.kill()
            ed.process.wait()


if __name__ == "__main__":
    main()
