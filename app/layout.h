#pragma once

#include <QRect>
#include <QSize>
#include <algorithm>
#include <string_view>

#include "editor/tools.h"
#include "editor/twips.h"

// Where the window's controls sit, in one table. A row is one control's rectangle in one unit:
// - twips rows are design rectangles in the control's holder, set once when the controls are
//   built (LayoutPalette then moves the three colour boxes on every resize);
// - pixel rows are what the layout places on every resize (Form_Resize, LayoutTools, the tool
//   highlight), and the window's own size.
// A length a row does not give is 0, and the row's note says where it comes from instead.
namespace app::layout {

enum class Unit { Pixels, Twips };

struct Row {
    std::string_view control;
    Unit unit;
    int x, y, w, h;
};

inline constexpr Row kRows[] = {
    // clang-format off
    // control       unit            x     y     w     h
    {"frmMain",      Unit::Pixels,   0,    0,  476,  502},  // at the first start (LeastSize)
    {"picTitle",     Unit::Pixels,   0,    0,    0,   40},  // as wide as the window
    {"imgTool",      Unit::Pixels,   8,    4,   32,   32},  // button i at x + i·w, in picTitle
    {"Image1",       Unit::Pixels,   2,    0,    0,    0},  // x: this gap after the Undo button
    {"Image2",       Unit::Pixels,  34,    0,    0,    0},  // x: this far left of the right edge
    {"picEdit",      Unit::Pixels,  16,   52,    0,    0},  // 386 × 386: its surface and border
    {"picTarget",    Unit::Pixels,  24,   64,    0,    0},  // x: this gap after picEdit; 32 × 32
    {"PicSheet",     Unit::Pixels,   4,    4,    0,    0},  // inset x at the sides, y at the bottom
    // In picTitle. Image1's x is its pixel row's: at its design x, 4940, it covered the Undo
    // button. Image2 is placed by its pixel row.
    {"Image1",       Unit::Twips,    0,   65,  650,  351},
    {"Image2",       Unit::Twips,    0,    0,  416,  416},
    // Docked to the bottom edge by its pixel row.
    {"PicSheet",     Unit::Twips,    0,    0,    0,  840},
    // In PicSheet.
    {"Picture1",     Unit::Twips,  195,    0, 4635,  795},
    {"lblSys",       Unit::Twips, 6180,  420,  855,  255},
    {"Label3",       Unit::Twips, 5655,   65,  611,  260},
    {"imgBig",       Unit::Twips, 4875,    0,  416,  416},
    {"imgSmall",     Unit::Twips, 5265,    0,  416,  416},
    // In Picture1.
    {"picPalet",     Unit::Twips,  540,  -60, 3555,  795},
    {"picLeft",      Unit::Twips,   65,    0,  375,  315},
    {"picRight",     Unit::Twips,   60,  360,  345,  255},
    {"picTranspare", Unit::Twips, 4200,    0,  375,  375},
    {"lblTranspare", Unit::Twips, 4200,  420,  615,  255},
    // clang-format on
};

// The row of control in unit; a row the table lacks does not compile.
consteval Row Find(std::string_view control, Unit unit) {
    for (const Row& row : kRows) {
        if (row.control == control && row.unit == unit) return row;
    }
    throw "the layout table has no such row";
}
consteval Row PixelRow(std::string_view control) {
    return Find(control, Unit::Pixels);
}
consteval Row TwipsRow(std::string_view control) {
    return Find(control, Unit::Twips);
}

// A control has at most one row of each unit.
consteval bool EachRowOnce() {
    for (const Row& a : kRows) {
        int seen = 0;
        for (const Row& b : kRows) seen += a.control == b.control && a.unit == b.unit;
        if (seen != 1) return false;
    }
    return true;
}
static_assert(EachRowOnce());

// Twips to pixels, as every length of the program is converted.
inline int Px(int twips) {
    return editor::TwipsToPixels(twips);
}
// A twips row in pixels, each length converted on its own.
inline QRect Px(const Row& twips) {
    return QRect(Px(twips.x), Px(twips.y), Px(twips.w), Px(twips.h));
}

// The title strip's buttons: one per tool of the table, then Undo.
inline constexpr int kUndoButton = int(editor::kTools.size());
inline constexpr int kToolButtons = kUndoButton + 1;

// Tool button index in picTitle; the highlight of the chosen tool sits behind it.
inline QRect ToolButtonRect(int index) {
    constexpr Row button = PixelRow("imgTool");
    return QRect(button.x + button.w * index, button.y, button.w, button.h);
}

// The menu button (Image1) in picTitle: its twips size, just right of the Undo button, the last
// of `toolButtons`.
inline QRect MenuButtonRect(int toolButtons = kToolButtons) {
    const QRect undo = ToolButtonRect(toolButtons - 1);
    QRect rect = Px(TwipsRow("Image1"));
    rect.moveLeft(undo.x() + undo.width() + PixelRow("Image1").x);
    return rect;
}

// The close button (Image2) in picTitle of a window `width` wide.
inline QRect CloseButtonRect(int width) {
    constexpr Row close = PixelRow("Image2");
    return QRect(QPoint(width - close.x, close.y), Px(TwipsRow("Image2")).size());
}

// The free part of the title strip between the menu and close buttons is at least this wide,
// so that the window can always be taken by its strip.
inline constexpr int kLeastFreeStrip = 32;

// The window's size at the first start, and the least it may be: the design size, wider when
// the tool buttons (as many as the table's tools and Undo unless told) need it to leave
// kLeastFreeStrip between the menu and close buttons.
inline QSize LeastSize(int toolButtons = kToolButtons) {
    constexpr Row window = PixelRow("frmMain");
    const int forTools =
        MenuButtonRect(toolButtons).right() + 1 + kLeastFreeStrip + PixelRow("Image2").x;
    return QSize(std::max(window.w, forTools), window.h);
}

// A point of the title strip that no button covers, in a window `width` wide: the middle of
// the free part between the menu and close buttons, halfway down the strip.
inline QPoint FreeStripPoint(int width) {
    const int from = MenuButtonRect().right() + 1, to = CloseButtonRect(width).left();
    return QPoint((from + to) / 2, PixelRow("picTitle").h / 2);
}

}  // namespace app::layout
