#!/usr/bin/env python3
"""Recovery copies of the real editor in a virtual X server (DISPLAY set by the caller).

usage: recovery.py EDITOR WORK

The editor is copied into WORK and runs with HOME, XDG_CONFIG_HOME and XDG_STATE_HOME there, so
its settings file and its recovery copies (WORK/state/tsubu) stay in WORK. Drawing is done with
the real pointer (xdotool), the canvas is read back from screenshots (xwd)."""
import os
import shutil
import signal
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_frame import CANVAS_X, CANVAS_Y, VIEW_X, VIEW_Y, read_xwd  # noqa: E402

BLACK, WHITE, GREY = (0, 0, 0), (255, 255, 255), (128, 128, 128)


def px(twips):
    return round(twips / 15)


# The centre of "開く" (Label3 at 5655,65 twips, 611x260, on the panel 4 pixels in from the
# window's left and bottom edges, 840 twips high).
OPEN_X = 4 + px(5655) + px(611) // 2
OPEN_FROM_BOTTOM = 4 + px(840) - px(65) - px(260) // 2
EDITOR_SIZE = 400  # the main window is larger than this both ways; a message box is not

binary, work = sys.argv[1], sys.argv[2]
state = os.path.join(work, "state", "tsubu")
editor = os.path.join(work, "tsubu")
shutil.copy(binary, editor)
# its decoder beside it, where the editor looks
shutil.copy(os.path.join(os.path.dirname(binary), "tsubu-decode"), work)
env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
           XDG_STATE_HOME=os.path.join(work, "state"), QT_QPA_PLATFORM="xcb")
# In the sanitizer build a SIGSEGV from outside must end the editor as it ends any other one,
# not be taken for a fault of its own.
env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "handle_segv=0"]))
failures = []
passed = 0
running = []


def xdotool(*args, check=True):
    out = subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True)
    if check and out.returncode != 0:
        raise RuntimeError(f"xdotool {' '.join(map(str, args))}: {out.stderr.strip()}")
    return out.stdout.split()


class Editor:
    def __init__(self, at=None, args=()):
        self.process = subprocess.Popen([editor, *args], cwd=work, env=env,
                                        stdin=subprocess.DEVNULL)
        running.append(self)
        self.at = at
        self.window = None

    def windows(self):
        """The visible windows of the process: (id, is the main window)."""
        found = []
        for wid in xdotool("search", "--onlyvisible", "--pid", self.process.pid, check=False):
            geometry = xdotool("getwindowgeometry", "--shell", wid, check=False)
            size = dict(g.split("=") for g in geometry if "=" in g)
            if "WIDTH" in size:
                big = int(size["WIDTH"]) > EDITOR_SIZE and int(size["HEIGHT"]) > EDITOR_SIZE
                found.append((wid, big))
        return found

    def wait_for(self, main, seconds=20):
        """The first visible window of the kind (main window or a message box), or None."""
        deadline = time.time() + seconds
        while time.time() < deadline:
            if self.process.poll() is not None:
                return None
            for wid, big in self.windows():
                if big == main:
                    return wid
            time.sleep(0.1)
        return None

    def main_window(self):
        self.window = self.wait_for(main=True)
        if self.window is None:
            raise RuntimeError("no editor window")
        if self.at:
            xdotool("windowmove", "--sync", self.window, *self.at, check=False)
        return self.window

    def new_window(self, seconds=20):
        """The first visible window of the process other than the main window, or None."""
        deadline = time.time() + seconds
        while time.time() < deadline:
            for wid, _ in self.windows():
                if wid != self.window:
                    return wid
            time.sleep(0.1)
        return None

    def open_picture(self, path, save_question):
        """Opens path through "開く" and the file dialog, answering No to the question about
        unsaved changes when one is expected. False when a window did not come."""
        geometry = xdotool("getwindowgeometry", "--shell", self.window)
        height = int(dict(g.split("=") for g in geometry if "=" in g)["HEIGHT"])
        xdotool("mousemove", "--window", self.window, OPEN_X, height - OPEN_FROM_BOTTOM,
                "click", 1)
        if save_question and not self.answer("n"):
            return False
        dialog = self.new_window()
        if dialog is None:
            return False
        time.sleep(0.5)  # the name field takes keys once the dialog is up
        xdotool("windowfocus", "--sync", dialog, check=False)
        xdotool("type", "--delay", 20, path)
        xdotool("key", "--clearmodifiers", "Return")
        deadline = time.time() + 10
        while time.time() < deadline:
            if dialog not in [wid for wid, _ in self.windows()]:
                return True
            time.sleep(0.1)
        return False

    def click_cells(self, cells):
        for c, r in cells:
            xdotool("mousemove", "--window", self.window, VIEW_X + 12 * c + 6,
                    VIEW_Y + 12 * r + 6, "click", 1)
            time.sleep(0.05)

    def answer(self, key):
        """Answers the message box the editor shows with key; False when none shows. A box
        that has only just appeared may not take keys yet: the key is sent again until the box
        goes."""
        box = self.wait_for(main=False)
        if box is None:
            return False
        for _ in range(5):
            xdotool("windowfocus", "--sync", box, check=False)
            xdotool("key", "--clearmodifiers", key)
            deadline = time.time() + 3
            while time.time() < deadline:
                if box not in [wid for wid, _ in self.windows()]:
                    return True
                time.sleep(0.1)
        return True

    def signal(self, sig):
        self.process.send_signal(sig)
        return self.wait()

    def wait(self, seconds=20):
        try:
            status = self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            return "still running"
        running.remove(self)
        return status

    def canvas(self):
        """The canvas as the window shows it: {(c, r): rgb}, and the edit view's cells."""
        prev = None
        shot = os.path.join(work, "shot.xwd")
        for _ in range(50):
            time.sleep(0.2)
            with open(shot, "wb") as out:
                subprocess.run(["xwd", "-silent", "-id", self.window], stdout=out, check=True)
            data = open(shot, "rb").read()
            if data == prev:
                break
            prev = data
        _, _, rgb = read_xwd(shot)
        canvas = {(c, r): rgb(CANVAS_X + c, CANVAS_Y + r) for c in range(32) for r in range(32)}
        view = {(c, r): rgb(VIEW_X + 12 * c + 6, VIEW_Y + 12 * r + 6)
                for c in range(32) for r in range(32)}
        return canvas, view


def copies():
    if not os.path.isdir(state):
        return []
    return sorted(n for n in os.listdir(state) if n.endswith(".recovery"))


def all_files():
    return sorted(os.listdir(state)) if os.path.isdir(state) else []


def read_copy(name):
    """The canvas in a recovery copy: {(c, r): rgb} (None for transparent)."""
    data = open(os.path.join(state, name), "rb").read()
    lines = data.split(b"\n", 1)
    assert lines[0] == b"tsubu recovery 1", lines[0]
    rest = lines[1]
    for field in (b"folder", b"file", b"icon"):
        head, rest = rest.split(b"\n", 1)
        key, n = head.split(b" ")
        assert key == field, head
        value, rest = rest[:int(n)], rest[int(n):]
        if field != b"icon":
            rest = rest[1:]
    icon = value
    pixels = {}
    for r in range(32):
        for c in range(32):
            o = 62 + ((31 - r) * 32 + c) * 4
            b, g, red, a = icon[o:o + 4]
            pixels[(c, r)] = (red, g, b) if a else None
    return pixels


def drawing_problems(shown, cells):
    """What differs from black cells on a white canvas."""
    problems = []
    for (c, r), got in shown.items():
        want = BLACK if (c, r) in cells else WHITE
        if got != want:
            problems.append(f"({c},{r}) is {got}, want {want}")
    return problems


def check(name, problems):
    global passed
    if problems:
        failures.append(f"{name}:\n  " + "\n  ".join(problems[:10]))
    else:
        passed += 1
    print(f"{'FAIL' if problems else 'ok'}: {name}", flush=True)


def write_bmp(path, width, height, rgb):
    """A 24-bit bitmap of one colour."""
    row = bytes(rgb[::-1]) * width
    row += bytes(-len(row) % 4)
    pixels = row * height
    header = b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + pixels)


def picture_problems(shown, rows):
    """What differs from grey in the given rows on white elsewhere."""
    problems = []
    for (c, r), got in shown.items():
        want = GREY if r in rows else WHITE
        if got != want:
            problems.append(f"({c},{r}) is {got}, want {want}")
    return problems


def clear_state():
    shutil.rmtree(state, ignore_errors=True)


DRAWING = [(2, 3), (10, 5), (20, 20), (31, 0), (0, 31)]


def sigterm_then_yes():
    clear_state()
    ini = os.path.join(work, "tsubu.ini")
    if os.path.exists(ini):
        os.remove(ini)
    a = Editor(at=(100, 80))
    a.main_window()
    a.click_cells(DRAWING)
    time.sleep(2)
    problems = []
    if len(copies()) != 1:
        problems.append(f"while it runs: {all_files()}, want one copy")
    status = a.signal(signal.SIGTERM)
    if status != 0:
        problems.append(f"exit status {status} after SIGTERM, want 0")
    stored = open(ini).read() if os.path.exists(ini) else ""
    if "Main=1500,1200," not in stored:
        problems.append(f"placement not stored: {stored!r}")
    if len(all_files()) != 1 or len(copies()) != 1:
        problems.append(f"after SIGTERM: {all_files()}, want the copy alone")
    check("modified, SIGTERM: exit 0, placement stored, the copy kept", problems)

    b = Editor()
    problems = []
    if not b.answer("Return"):  # Yes is the default
        check("the next start offers the drawing", ["no question"])
        return
    b.main_window()
    canvas, view = b.canvas()
    problems += drawing_problems(canvas, DRAWING)
    problems += ["view " + p for p in drawing_problems(view, DRAWING)]
    check("Yes shows the drawing (canvas and view read from the screen)", problems)
    problems = []
    xdotool("windowfocus", "--sync", b.window, check=False)
    xdotool("key", "--clearmodifiers", "Escape")
    if not b.answer("n"):
        problems.append("closing asked nothing: the restored drawing was not marked changed")
    status = b.wait()
    if status != 0:
        problems.append(f"exit status {status}")
    if all_files():
        problems.append(f"after the close: {all_files()}")
    check("the restored drawing is changed; closing removes the copy", problems)


def unmodified_sigterm():
    clear_state()
    c = Editor()
    c.main_window()
    xdotool("windowfocus", "--sync", c.window, check=False)
    xdotool("key", "--clearmodifiers", "Right")  # a change that is not a press: not Modified
    time.sleep(1.5)
    status = c.signal(signal.SIGTERM)
    problems = [f"exit status {status}"] if status != 0 else []
    if all_files():
        problems.append(f"left behind: {all_files()}")
    check("unmodified, SIGTERM: exit 0, nothing left", problems)


def sigkill_then_no():
    clear_state()
    d = Editor()
    d.main_window()
    d.click_cells(DRAWING[:2])
    time.sleep(2)
    status = d.signal(signal.SIGKILL)
    problems = [] if status == -signal.SIGKILL else [f"status {status}"]
    if len(copies()) != 1:
        problems.append(f"after SIGKILL: {all_files()}, want a copy")
    e = Editor()
    if not e.answer("n"):
        problems.append("no question")
    else:
        e.main_window()
        canvas, _ = e.canvas()
        problems += drawing_problems(canvas, [])
        if all_files():
            problems.append(f"No kept {all_files()}")
        xdotool("windowfocus", "--sync", e.window, check=False)
        xdotool("key", "--clearmodifiers", "Escape")
        if e.wait(10) != 0:
            problems.append("a white canvas did not close at once on Esc")
    check("SIGKILL leaves a copy that is offered; No deletes it", problems)


def two_editors():
    clear_state()
    f = Editor(at=(20, 20))
    f.main_window()
    g = Editor(at=(520, 20))
    g.main_window()
    f.click_cells(DRAWING[:3])
    g.click_cells(DRAWING[3:])
    time.sleep(2)
    problems = []
    if len(copies()) != 2:
        problems.append(f"two editors at work: {all_files()}, want two copies")
    h = Editor()
    if h.wait_for(main=True) is None or any(not big for _, big in h.windows()):
        problems.append("a third editor was offered a running editor's copy")
    time.sleep(1)
    if any(not big for _, big in h.windows()):
        problems.append("a third editor asked about a running editor's copy")
    h.signal(signal.SIGTERM)
    g_copies = copies()
    f.signal(signal.SIGKILL)
    i = Editor()
    if not i.answer("Return"):
        problems.append("the killed editor's copy was not offered")
    else:
        i.main_window()
        canvas, _ = i.canvas()
        problems += drawing_problems(canvas, DRAWING[:3])
    if copies() != g_copies:
        problems.append(f"copies {copies()} after the restore, want {g_copies}")
    kept = [read_copy(n) for n in copies()]
    if not any(not drawing_problems(k, DRAWING[3:]) for k in kept):
        problems.append("the running editor's copy no longer holds its drawing")
    for p in (g, i):
        p.signal(signal.SIGTERM)
    check("two editors at once keep their own copies", problems)


def crash():
    clear_state()
    j = Editor()
    j.main_window()
    j.click_cells(DRAWING[:2])
    time.sleep(1.5)
    j.click_cells(DRAWING[2:3])  # the last change
    last = time.time()
    time.sleep(1.5)
    status = j.signal(signal.SIGSEGV)
    problems = [] if status == -signal.SIGSEGV else [f"status {status}, want SIGSEGV"]
    names = copies()
    if len(names) != 1:
        problems.append(f"after the crash: {all_files()}")
    else:
        problems += drawing_problems(read_copy(names[0]), DRAWING[:3])
        written = os.path.getmtime(os.path.join(state, names[0]))
        if written < int(last):
            problems.append(f"written {last - written:.1f} s before the last change")
    check("a crash leaves a copy no older than the last change", problems)


def left_behind(cells):
    """A drawing of cells that an editor killed left behind."""
    clear_state()
    k = Editor()
    k.main_window()
    k.click_cells(cells)
    time.sleep(2)
    k.signal(signal.SIGKILL)
    return len(copies()) == 1


def restore_or_the_command_line():
    photo, wide = os.path.join(work, "photo.bmp"), os.path.join(work, "wide.bmp")
    write_bmp(photo, 8, 8, GREY)
    write_bmp(wide, 64, 16, GREY)  # fitted: rows 12 to 19, white bands above and below

    problems = [] if left_behind(DRAWING) else [f"no copy left: {all_files()}"]
    m = Editor(args=[photo])
    if not m.answer("Return"):
        check("Yes at a start that names a picture", problems + ["no question"])
        return
    m.main_window()
    canvas, view = m.canvas()
    problems += drawing_problems(canvas, DRAWING)
    problems += ["view " + p for p in drawing_problems(view, DRAWING)]
    time.sleep(1.5)  # the copy would have been rewritten by now
    names = copies()
    if len(names) != 1:
        problems.append(f"copies {all_files()}, want the restored one")
    else:
        problems += ["copy " + p for p in drawing_problems(read_copy(names[0]), DRAWING)]
    check("Yes at a start that names a picture: the drawing alone, on screen and in the copy",
          problems)

    problems = []
    if not m.open_picture(wide, save_question=True):
        problems.append("opening a picture through the dialog did not finish")
    else:
        canvas, view = m.canvas()
        problems += picture_problems(canvas, range(12, 20))
        problems += ["view " + p for p in picture_problems(view, range(12, 20))]
    check("a picture opened after the restore has white bands, none of the drawing", problems)
    m.signal(signal.SIGKILL)

    problems = [] if left_behind(DRAWING) else [f"no copy left: {all_files()}"]
    n = Editor(args=[photo])
    if not n.answer("n"):
        problems.append("no question")
    else:
        n.main_window()
        canvas, _ = n.canvas()
        problems += picture_problems(canvas, range(32))
        if all_files():
            problems.append(f"No kept {all_files()}")
        n.signal(signal.SIGKILL)
    check("No at a start that names a picture: the picture loads", problems)


def fifos_at_our_names():
    """FIFOs at a copy's name, behind a link at another's and at a lock's name waited for a
    writer for good before the window showed, and SIGTERM no longer ended the editor."""
    clear_state()
    os.makedirs(state, mode=0o700)
    elsewhere = os.path.join(work, "fifo")
    if not os.path.exists(elsewhere):
        os.mkfifo(elsewhere)
    os.mkfifo(os.path.join(state, "copy-0123456789abcdef.recovery"))
    os.symlink(elsewhere, os.path.join(state, "copy-1123456789abcdef.recovery"))
    with open(os.path.join(state, "copy-2123456789abcdef.recovery"), "wb") as out:
        out.write(b"tsubu recovery 1\n")
    os.mkfifo(os.path.join(state, "copy-2123456789abcdef.recovery.lock"))
    before = all_files()

    problems = []
    early = Editor()
    time.sleep(0.3)  # in its start-up, before the window shows
    if early.signal(signal.SIGTERM) == "still running":
        problems.append("SIGTERM during start-up did not end the editor")
    shown = Editor()
    if shown.wait_for(main=True) is None:
        problems.append("no window")
    if shown.signal(signal.SIGTERM) == "still running":
        problems.append("SIGTERM after start-up did not end the editor")
    if all_files() != before:
        problems.append(f"files {all_files()}, want {before} left alone")
    check("FIFOs at our names: start-up never waits on them, SIGTERM ends it", problems)
    for editor_left in list(running):
        editor_left.process.kill()
        editor_left.wait()
    clear_state()


try:
    for scenario in (sigterm_then_yes, unmodified_sigterm, sigkill_then_no, two_editors, crash,
                     restore_or_the_command_line, fifos_at_our_names):
        try:
            scenario()
        except (RuntimeError, OSError, AssertionError, ValueError) as e:
            check(scenario.__name__, [f"{type(e).__name__}: {e}"])
finally:
    for p in list(running):
        p.process.kill()
        p.process.wait()
for f in failures:
    print("FAIL " + f)
print(f"smoke_recovery: {passed} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
