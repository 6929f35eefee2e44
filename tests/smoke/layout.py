"""What the smoke tests need of the window's layout, as app/layout.h gives it: the build writes
it to layout.json (tests/smoke/layout_json.cpp). The file is found beside this module where a
test copied both into its work folder, or else through $TSUBU_LAYOUT, which CTest sets."""
import json
import os


def _load():
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "layout.json")
    if not os.path.exists(path):
        path = os.environ["TSUBU_LAYOUT"]
    with open(path, encoding="utf-8") as f:
        return json.load(f)


_layout = None


def layout():
    global _layout
    if _layout is None:
        _layout = _load()
    return _layout


def free_strip_x(width):
    """An x of the title strip that no button covers in a window `width` wide: the middle of the
    free part between the menu and close buttons (app::layout::FreeStripPoint)."""
    l = layout()
    return (l["menu_right"] + width - l["close_from_right"]) // 2


def title_height():
    return layout()["title_height"]
