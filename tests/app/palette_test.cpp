#include "app/palette.h"

#include <QImage>

#include "window_fixture.h"

namespace {

using app::PaletteIndexAt;
using editor::RGB;

// The palette as the window builds it: 3555 × 795 twips (237 × 53 pixels). Its pick rows are
// round(795 / 2.15) = 370 twips high and its columns round(3555 / 8) = 444 twips wide, while
// the cells are drawn 442.5 × 397.5 twips apart.
constexpr double kW = 3555, kH = 795;
constexpr double T = app::kTwipsPerPixel;

struct PickCase {
    const char* what;
    double x, y;  // twips, relative to the palette
    double W = kW, H = kH;
    std::optional<int> index;
};

TEST(PaletteIndexAt, PicksByRowsOfHOver215AndColumnsOfWOver8) {
    const PickCase cases[] = {
        {.what = "first cell", .x = 2 * T, .y = 2 * T, .index = 0},
        {.what = "top row, last cell", .x = 230 * T, .y = 10 * T, .index = 7},
        {.what = "bottom row, second cell", .x = 44 * T, .y = 38 * T, .index = 9},
        {.what = "bottom row, last cell", .x = 230 * T, .y = 45 * T, .index = 15},
        {.what = "last twip of the top row's pick", .x = 10 * T, .y = 369, .index = 0},
        {.what = "just above the middle line counts as the bottom row",
         .x = 10 * T,
         .y = 25 * T,
         .index = 8},
        {.what = "the middle line itself", .x = 10 * T, .y = 397.5, .index = 8},
        {.what = "lowest part of the bottom row picks nothing",
         .x = 10 * T,
         .y = 50 * T,
         .index = std::nullopt},
        {.what = "bottom edge of the palette picks nothing",
         .x = 10 * T,
         .y = 52 * T,
         .index = std::nullopt},
        {.what = "last twip of the bottom row's pick", .x = 10 * T, .y = 739, .index = 8},
        {.what = "one column beyond the right end of the top row",
         .x = 250 * T,
         .y = 5 * T,
         .index = 8},
        {.what = "one column beyond the right end of the bottom row",
         .x = 250 * T,
         .y = 30 * T,
         .index = std::nullopt},
        {.what = "just left of the bottom row", .x = -3 * T, .y = 38 * T, .index = 7},
        {.what = "just left of the top row", .x = -3 * T, .y = 5 * T, .index = std::nullopt},
        {.what = "slightly above the palette is the top row", .x = 5 * T, .y = -5 * T, .index = 0},
        {.what = "a row above the palette", .x = 5 * T, .y = -30 * T, .index = std::nullopt},
        // Half a twip is rounded to the even neighbour before the row is taken: 362.5 → 362
        // stays on the top row of a palette whose rows are 363 twips high, 362.6 → 363 does not.
        {.what = "y 362.5 rounds down to the even 362", .x = 0, .y = 362.5, .H = 780, .index = 0},
        {.what = "y 362.6 rounds up to 363", .x = 0, .y = 362.6, .H = 780, .index = 8},
        // A width of 3540 gives columns of 442.5, rounded to the even 442, not 443.
        {.what = "column width rounded half to even", .x = 3094, .y = 0, .W = 3540, .index = 7},
        {.what = "just before the eighth column of 442", .x = 3093, .y = 0, .W = 3540, .index = 6},
        {.what = "a palette too small for a row picks nothing",
         .x = 0,
         .y = 0,
         .H = 1,
         .index = std::nullopt},
    };
    for (const PickCase& c : cases) {
        EXPECT_EQ(PaletteIndexAt(c.x, c.y, c.W, c.H), c.index) << c.what;
    }
}

TEST(RoundHalfEven, RoundsHalvesToTheEvenNeighbour) {
    const std::pair<double, double> cases[] = {
        {0.5, 0},   {1.5, 2}, {2.5, 2}, {3.5, 4},   {-0.5, 0},      {-1.5, -2},
        {-2.5, -2}, {2.4, 2}, {2.6, 3}, {-2.6, -3}, {369.767, 370}, {444.375, 444},
    };
    for (auto [v, want] : cases) EXPECT_EQ(app::RoundHalfEven(v), want) << v;
}

TEST(PaletteLayout, PutsTheBoxesLeftOfAndBesideThePalette) {
    const app::PaletteLayout l = app::LayoutPaletteTwips(kW, kH);
    EXPECT_DOUBLE_EQ(l.cellW, 442.5);
    EXPECT_DOUBLE_EQ(l.cellH, 397.5);
    // Cell 9 is the second of the bottom row; a cell leaves a two-pixel gap to the next.
    EXPECT_EQ(l.cells[9], (app::TwipBox{442.5, 397.5, 412.5, 367.5}));
    EXPECT_EQ(l.left, (app::TwipBox{0, 0, 412.5, 337.5}));
    EXPECT_EQ(l.right, (app::TwipBox{0, 367.5, 412.5, 337.5}));
    EXPECT_EQ(l.transpare, (app::TwipBox{4222.5, 0, 382.5, 337.5}));
}

TEST(PaletteColors, EntryElevenIsTheBluishOlive) {
    EXPECT_EQ(app::kPalColors[11], RGB(128, 128, 40));
    EXPECT_EQ(app::kPalColors[0], RGB(255, 255, 255));
    EXPECT_EQ(app::kPalColors[9], RGB(0, 0, 0));
}

// --- The palette and the colour boxes in the real window ---------------------------------

class PaletteWindowTest : public WindowTest {
  protected:
    // A press and release of one button on the palette at pixel positions of its own.
    void Pick(QPointF press, QPointF release, Qt::MouseButton b = Qt::LeftButton) {
        Press(w->picPalet, press, b);
        Release(w->picPalet, release, b);
    }
    void Click(QWidget* box, Qt::MouseButton b = Qt::LeftButton) {
        const QPointF centre(box->width() / 2.0, box->height() / 2.0);
        Press(box, centre, b);
        Release(box, centre, b);
    }
    editor::ColorValue Left() const { return w->picLeft->BackColor(); }
    editor::ColorValue Right() const { return w->picRight->BackColor(); }
};

TEST_F(PaletteWindowTest, TheLayoutFillsPalColorsAndDrawsTwoRowsOfEight) {
    EXPECT_EQ(w->ed.PalColors, app::kPalColors);
    w->ed.PalColors.fill(RGB(1, 2, 3));
    w->resize(w->width() + 10, w->height() + 10);
    EXPECT_EQ(w->ed.PalColors, app::kPalColors) << "refilled on every resize";

    const QImage shown = w->picPalet->grab().toImage();
    for (int i = 0; i < 16; ++i) {
        // The middle of cell i: cells are 29.5 pixels apart across and 26.5 down.
        const int x = int((i % 8) * 29.5 + 13), y = int((i / 8) * 26.5 + 12);
        EXPECT_EQ(editor::FromQRgb(shown.pixel(x, y)), app::kPalColors[std::size_t(i)]) << i;
    }
    // The gap after the first cell shows the palette's background.
    EXPECT_EQ(editor::FromQRgb(shown.pixel(28, 12)), editor::ResolveRGB(editor::kWindow));
}

TEST_F(PaletteWindowTest, TheColourBoxesSitLeftOfThePaletteAndTheKeyBoxRightOfIt) {
    EXPECT_EQ(w->picLeft->geometry(), QRect(0, 0, 28, 23));
    EXPECT_EQ(w->picRight->geometry(), QRect(0, 25, 28, 22));
    EXPECT_EQ(w->picTranspare->geometry(), QRect(282, 0, 25, 23));
    EXPECT_LT(w->picLeft->geometry().right(), w->picPalet->x());
    EXPECT_GT(w->picTranspare->x(), w->picPalet->geometry().right());
    EXPECT_EQ(w->lblTranspare->text(), QStringLiteral("透明"));
}

// The palette's design place is (540, −60) twips in its panel: (36, −4) pixels, its top four
// rows hidden above the panel, its last row the panel's row 48.
TEST_F(PaletteWindowTest, ThePaletteSitsAtItsDesignPlaceAboveThePanelsTop) {
    EXPECT_EQ(w->picPalet->geometry(), QRect(36, -4, 237, 53));

    const QImage panel = w->Picture1->grab().toImage();
    const auto at = [&](int x, int y) { return editor::FromQRgb(panel.pixel(x, y)); };
    const editor::ColorValue background = editor::ResolveRGB(editor::kWindow);
    for (int x : {40, 100, 250}) {
        SCOPED_TRACE(x);
        // Row 48 is the palette's last row, the gap under its bottom cells; row 49 is the panel.
        EXPECT_EQ(at(x, 48), background);
        EXPECT_EQ(at(x, 49),
                  editor::FromQRgb(w->Picture1->palette().color(QPalette::Window).rgb()));
        EXPECT_NE(at(x, 49), background);
    }
    // The cells' top four rows are above the panel: the red cell's row 4 is the panel's row 0.
    EXPECT_EQ(at(100, 0), app::kPalColors[2]);
}

TEST_F(PaletteWindowTest, LeftClickOnTheFirstCellGivesTheLeftBoxWhite) {
    Pick({5, 5}, {5, 5});
    EXPECT_EQ(Left(), RGB(255, 255, 255));
    EXPECT_EQ(Right(), RGB(255, 255, 255));
}

TEST_F(PaletteWindowTest, RightClickOnCellNineGivesTheRightBoxBlack) {
    Pick({44, 38}, {44, 38}, Qt::RightButton);
    EXPECT_EQ(Right(), RGB(0, 0, 0));
    EXPECT_EQ(Left(), RGB(0, 0, 0));
}

TEST_F(PaletteWindowTest, AnyButtonButTheLeftSetsTheRightBox) {
    Pick({100, 5}, {100, 5}, Qt::MiddleButton);  // cell 3, yellow
    EXPECT_EQ(Right(), RGB(255, 255, 0));
    EXPECT_EQ(Left(), RGB(0, 0, 0));
}

TEST_F(PaletteWindowTest, TheReleaseDecidesAndMayLieOutsideThePalette) {
    struct Case {
        const char* what;
        QPointF release;
        editor::ColorValue left;
    } const cases[] = {
        {"one column beyond the top row's right end", {250, 5}, app::kPalColors[8]},
        {"just left of the bottom row", {-3, 38}, app::kPalColors[7]},
        {"slightly above the palette", {160, -5}, app::kPalColors[5]},
        {"just above the middle line", {160, 25}, app::kPalColors[13]},
        {"lowest part of the bottom row: nothing", {160, 51}, RGB(0, 0, 0)},
        {"beyond the bottom row's right end: nothing", {250, 38}, RGB(0, 0, 0)},
    };
    for (const Case& c : cases) {
        w->picLeft->SetBackColor(RGB(0, 0, 0));
        Pick({5, 5}, c.release);
        EXPECT_EQ(Left(), c.left) << c.what;
    }
}

TEST_F(PaletteWindowTest, ClickingABoxCopiesTheOtherBoxColour) {
    w->picLeft->SetBackColor(RGB(255, 0, 0));
    w->picRight->SetBackColor(RGB(0, 0, 255));
    Click(w->picLeft);
    EXPECT_EQ(Left(), RGB(0, 0, 255));
    EXPECT_EQ(Right(), RGB(0, 0, 255));

    w->picLeft->SetBackColor(RGB(255, 0, 0));
    Click(w->picRight);
    EXPECT_EQ(Right(), RGB(255, 0, 0));
    EXPECT_EQ(Left(), RGB(255, 0, 0));
}

TEST_F(PaletteWindowTest, TheKeyBoxGivesTheKeyColourAsAReference) {
    Press(w->picTranspare, {5, 5}, Qt::LeftButton);
    EXPECT_EQ(Left(), editor::kInactiveTitleBar);
    EXPECT_EQ(Right(), RGB(255, 255, 255));
    Press(w->picTranspare, {5, 5}, Qt::RightButton);
    EXPECT_EQ(Right(), editor::kInactiveTitleBar);
}

TEST_F(PaletteWindowTest, TheColourBoxesExplainThemselvesOnHover) {
    Move(w->picLeft, {3, 3}, Qt::NoButton);
    Move(w->picRight, {3, 3}, Qt::NoButton);
    EXPECT_EQ(w->picLeft->toolTip(), QStringLiteral("左ボタン"));
    EXPECT_EQ(w->picRight->toolTip(), QStringLiteral("右ボタン"));
}

}  // namespace
