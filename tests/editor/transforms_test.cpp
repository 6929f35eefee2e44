#include "editor/transforms.h"

#include <gtest/gtest.h>

#include <QPoint>
#include <QPointF>
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "editor/undo.h"
#include "support/grid.h"

using editor::ColorValue;
using editor::IcoEditor;
using editor::RGB;
using testing_support::Grid;

namespace {

constexpr ColorValue kWhite = RGB(255, 255, 255);
constexpr ColorValue kRed = RGB(255, 0, 0);
constexpr ColorValue kBlue = RGB(0, 0, 255);
constexpr ColorValue kGreen = RGB(0, 255, 0);

// Every pixel a colour of its own, so that any pixel of a result names where it came from.
ColorValue Tag(int x, int y) {
    return RGB(x * 8, y * 8, 77);
}
struct Source {
    int x, y;
};
Source Untag(std::int64_t c) {
    return {int(c & 0xff) / 8, int((c >> 8) & 0xff) / 8};
}

void PaintTags(IcoEditor& ed) {
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ed.picTarget.PSet(x, y, Tag(x, y));
}

const std::map<ColorValue, char> kLegend{{kWhite, '.'}, {kRed, 'R'}, {kBlue, 'B'}, {kGreen, 'G'}};

// Paints a small picture, one character a pixel through kLegend, with its top-left at (x0, y0).
void Paint(IcoEditor& ed, int x0, int y0, const std::vector<std::string>& rows) {
    for (int j = 0; j < int(rows.size()); ++j) {
        for (int i = 0; i < int(rows[j].size()); ++i) {
            for (const auto& [colour, ch] : kLegend)
                if (ch == rows[j][i]) ed.picTarget.PSet(x0 + i, y0 + j, colour);
        }
    }
}

// Where each canvas pixel must come from after a shift: the pixel beside it, or for the freed
// line its own first pixel from before the move.
struct ShiftCase {
    const char* name;
    int direction;
    std::function<Source(int x, int y)> from;
};

TEST(ShiftImage, MovesOnePixelAndFillsTheFreedLineWithItsFirstPixelsColour) {
    const std::vector<ShiftCase> cases{
        {"up", editor::kShiftUp,
         [](int x, int y) {
             return y == 31 ? Source{0, 31} : Source{x, y + 1};
         }},
        {"down", editor::kShiftDown,
         [](int x, int y) {
             return y == 0 ? Source{0, 0} : Source{x, y - 1};
         }},
        {"right", editor::kShiftRight,
         [](int x, int y) {
             return x == 0 ? Source{0, 0} : Source{x - 1, y};
         }},
        {"left", editor::kShiftLeft,
         [](int x, int y) {
             return x == 31 ? Source{31, 0} : Source{x + 1, y};
         }},
    };
    for (const auto& c : cases) {
        IcoEditor ed;
        PaintTags(ed);
        editor::ShiftImage(ed, c.direction);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const Source want = c.from(x, y);
                ASSERT_EQ(ed.picTarget.Point(x, y), Tag(want.x, want.y))
                    << c.name << " at " << x << "," << y;
            }
        }
    }
}

TEST(ShiftImage, FourRightThenFourLeftLoseTheEdgeColumnsAndRefillThemInOneColour) {
    IcoEditor ed;
    // Columns 24..31 of the top three rows; everything else white.
    Paint(ed, 24, 0, {"...B.R.R", ".....R.R", ".....R.R"});
    for (int i = 0; i < 4; ++i) editor::ShiftImage(ed, editor::kShiftRight);
    for (int i = 0; i < 4; ++i) editor::ShiftImage(ed, editor::kShiftLeft);
    // The red columns went over the right edge; on the way back each freed column took the top
    // pixel of column 31, which by then was the blue top of column 27.
    EXPECT_EQ(Grid(ed.picTarget, kLegend, 24, 0, 8, 3), (std::vector<std::string>{
                                                            "...BBBBB",
                                                            "....BBBB",
                                                            "....BBBB",
                                                        }));
    EXPECT_EQ(Grid(ed.picTarget, kLegend, 24, 31, 8, 1), std::vector<std::string>{"....BBBB"});
    EXPECT_EQ(Grid(ed.picTarget, kLegend, 0, 0, 24, 32),
              std::vector<std::string>(32, std::string(24, '.')));
}

// Each transform, as one call.
struct Operation {
    const char* name;
    std::function<void(IcoEditor&)> run;
};
const std::vector<Operation> kOperations{
    {"up", [](IcoEditor& ed) { editor::ShiftImage(ed, editor::kShiftUp); }},
    {"down", [](IcoEditor& ed) { editor::ShiftImage(ed, editor::kShiftDown); }},
    {"right", [](IcoEditor& ed) { editor::ShiftImage(ed, editor::kShiftRight); }},
    {"left", [](IcoEditor& ed) { editor::ShiftImage(ed, editor::kShiftLeft); }},
    {"enlarge", editor::Enlarge},
    {"shrink", editor::Shrink},
};

TEST(Transforms, EachTakesOneSnapshotFirstThatUndoGivesBack) {
    for (const auto& op : kOperations) {
        IcoEditor ed;
        PaintTags(ed);
        const QImage before = ed.picTarget.Image();
        op.run(ed);
        EXPECT_EQ(ed.UndoCount, 1) << op.name;
        ASSERT_TRUE(ed.picUndo.Picture(0).has_value()) << op.name;
        EXPECT_EQ(*ed.picUndo.Picture(0), before) << op.name;
        EXPECT_NE(ed.picTarget.Image(), before) << op.name;
        editor::PopUndo(ed);
        EXPECT_EQ(ed.picTarget.Image(), before) << op.name;
    }
}

TEST(Transforms, EachRepaintsTheEditViewFromTheCanvasAndRefreshesBoth) {
    for (const auto& op : kOperations) {
        IcoEditor ed;
        PaintTags(ed);
        int canvasRefreshes = 0, viewRefreshes = 0;
        ed.picTarget.SetRefreshListener([&] { ++canvasRefreshes; });
        ed.picEdit.SetRefreshListener([&] { ++viewRefreshes; });
        op.run(ed);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                ASSERT_EQ(ed.picEdit.Point(12 * x + 6, 12 * y + 6), ed.picTarget.Point(x, y))
                    << op.name << " cell " << x << "," << y;
        EXPECT_GE(canvasRefreshes, 1) << op.name;
        EXPECT_GE(viewRefreshes, 1) << op.name;
    }
}

TEST(ShiftImage, AnUnknownDirectionOnlyTakesTheSnapshot) {
    for (int direction : {0, 5, -1}) {
        IcoEditor ed;
        PaintTags(ed);
        const QImage before = ed.picTarget.Image();
        editor::ShiftImage(ed, direction);
        EXPECT_EQ(ed.UndoCount, 1) << direction;
        EXPECT_EQ(ed.picTarget.Image(), before) << direction;
    }
}

TEST(DragDirection, VerticalOnlyWhenFurtherVerticallyAndLeftOnTheStartPixel) {
    struct Row {
        QPoint from;  // the drag's start pixel
        QPointF to;   // the drop, in canvas pixels
        int want;
    };
    using namespace editor;
    const std::vector<Row> rows{
        {.from = {10, 10}, .to = {10, 10}, .want = kShiftLeft},     // dropped on the start pixel
        {.from = {10, 10}, .to = {10.4, 10}, .want = kShiftRight},  // any way right counts
        {.from = {10, 10}, .to = {9.6, 10}, .want = kShiftLeft},
        {.from = {10, 10}, .to = {10, 10.4}, .want = kShiftDown},
        {.from = {10, 10}, .to = {10, 9.6}, .want = kShiftUp},
        {.from = {10, 10}, .to = {13, 13}, .want = kShiftRight},  // a tie is horizontal
        {.from = {10, 10}, .to = {7, 7}, .want = kShiftLeft},
        {.from = {10, 10}, .to = {7, 13}, .want = kShiftLeft},
        {.from = {10, 10}, .to = {13, 7}, .want = kShiftRight},
        // Just more vertical than horizontal.
        {.from = {10, 10}, .to = {13, 14}, .want = kShiftDown},
        {.from = {10, 10}, .to = {7, 6}, .want = kShiftUp},
        {.from = {10, 10}, .to = {14, 13}, .want = kShiftRight},
        {.from = {0, 31}, .to = {0, 0}, .want = kShiftUp},
        {.from = {31, 0}, .to = {0, 0}, .want = kShiftLeft},
        {.from = {0, 0}, .to = {31, 30}, .want = kShiftRight},
        {.from = {0, 0}, .to = {30, 31}, .want = kShiftDown},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(DragDirection(r.from.x(), r.from.y(), r.to.x(), r.to.y()), r.want)
            << "from " << r.from.x() << "," << r.from.y() << " to " << r.to.x() << "," << r.to.y();
    }
}

// The pixel a position lies in: at display scales above 100% the pointer is anywhere inside a
// pixel, and the last fraction of one is still that pixel.
TEST(DragPixel, IsThePixelThePositionLiesIn) {
    const std::vector<std::pair<double, int>> rows{{0, 0},     {0.4, 0},   {0.5, 0},    {0.6, 0},
                                                   {0.99, 0},  {1, 1},     {1.5, 1},    {2.5, 2},
                                                   {30.5, 30}, {31.5, 31}, {31.99, 31}, {32, 32},
                                                   {-0.5, -1}, {-0.6, -1}, {-1, -1},    {-1.5, -2}};
    for (const auto& [v, want] : rows) EXPECT_EQ(editor::DragPixel(v), want) << v;
}

// The distinct colours of a canvas region.
std::set<std::int64_t> Colours(const editor::Surface& s, int x0, int y0, int w, int h) {
    std::set<std::int64_t> out;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) out.insert(s.Point(x, y));
    return out;
}

// Checks that a stretched region is a nearest-neighbour picture of the source lines [lo, hi] in
// both directions: each pixel is an unblended source pixel, rows and columns keep their order,
// and as many source lines show up as fit: all of them when enlarging, 30 of 32 when shrinking.
void ExpectNearestPicture(const editor::Surface& s, int x0, int y0, int size, int lo, int hi) {
    std::set<int> columns, rows;
    for (int y = y0; y < y0 + size; ++y) {
        for (int x = x0; x < x0 + size; ++x) {
            const Source here = Untag(s.Point(x, y));
            ASSERT_EQ(s.Point(x, y), Tag(here.x, here.y)) << "a blend at " << x << "," << y;
            ASSERT_GE(here.x, lo);
            ASSERT_LE(here.x, hi);
            ASSERT_GE(here.y, lo);
            ASSERT_LE(here.y, hi);
            if (x > x0) {
                ASSERT_GE(here.x, Untag(s.Point(x - 1, y)).x) << x << "," << y;
            }
            if (y > y0) {
                ASSERT_GE(here.y, Untag(s.Point(x, y - 1)).y) << x << "," << y;
            }
            // A row of the result comes from one source row, a column from one source column.
            ASSERT_EQ(here.y, Untag(s.Point(x0, y)).y) << x << "," << y;
            ASSERT_EQ(here.x, Untag(s.Point(x, y0)).x) << x << "," << y;
            columns.insert(here.x);
            rows.insert(here.y);
        }
    }
    const int fit = std::min(size, hi - lo + 1);
    EXPECT_EQ(int(columns.size()), fit);
    EXPECT_EQ(int(rows.size()), fit);
}

TEST(Enlarge, StretchesTheInner30PixelsOverTheCanvasLosingTheBorder) {
    IcoEditor ed;
    PaintTags(ed);
    editor::Enlarge(ed);
    ExpectNearestPicture(ed.picTarget, 0, 0, 32, 1, 30);
    EXPECT_EQ(ed.picTarget.Point(0, 0), Tag(1, 1));
    EXPECT_EQ(ed.picTarget.Point(31, 31), Tag(30, 30));
    EXPECT_EQ(ed.picLarge.Image(), ed.picTarget.Image());
}

TEST(Shrink, SqueezesTheCanvasIntoTheInner30WithAWhiteRingTheFirstTime) {
    IcoEditor ed;
    PaintTags(ed);
    editor::Shrink(ed);
    ExpectNearestPicture(ed.picTarget, 1, 1, 30, 0, 31);
    EXPECT_EQ(ed.picTarget.Point(1, 1), Tag(0, 0));
    EXPECT_EQ(ed.picTarget.Point(30, 30), Tag(31, 31));
    for (int i = 0; i < 32; ++i) {
        for (auto [x, y] : {std::pair{i, 0}, {i, 31}, {0, i}, {31, i}})
            ASSERT_EQ(ed.picTarget.Point(x, y), kWhite) << x << "," << y;
    }
}

TEST(Shrink, TheRingKeepsTheEdgeOfThePreviousResult) {
    IcoEditor ed;
    PaintTags(ed);
    editor::Enlarge(ed);
    const QImage enlarged = ed.picTarget.Image();
    // A new picture, all green, then shrunk: its ring is the enlarged picture's edge.
    ed.picTarget.SetBackColor(kGreen);
    editor::Shrink(ed);
    for (int i = 0; i < 32; ++i) {
        for (auto [x, y] : {std::pair{i, 0}, {i, 31}, {0, i}, {31, i}})
            ASSERT_EQ(ed.picTarget.Point(x, y), editor::FromQRgb(enlarged.pixel(x, y)))
                << x << "," << y;
    }
    EXPECT_EQ(Colours(ed.picTarget, 1, 1, 30, 30), std::set<std::int64_t>{kGreen});
    EXPECT_EQ(ed.picTarget.Point(0, 0), Tag(1, 1));
}

TEST(EnlargeAndShrink, KeepTheKeyColourAndAddNoNewColours) {
    // A checkerboard of the key colour and black: any blending would make colours that are
    // neither, and pixels meant to be transparent would no longer be.
    const ColorValue key = editor::FromQRgb(editor::ToQRgb(editor::kInactiveTitleBar));
    for (const auto& op : {std::function<void(IcoEditor&)>(editor::Enlarge),
                           std::function<void(IcoEditor&)>(editor::Shrink)}) {
        IcoEditor ed;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) ed.picTarget.PSet(x, y, (x + y) % 2 ? key : RGB(0, 0, 0));
        op(ed);
        const auto colours = Colours(ed.picTarget, 1, 1, 30, 30);
        EXPECT_EQ(colours, (std::set<std::int64_t>{key, RGB(0, 0, 0)}));
    }
}

TEST(EnlargeAndShrink, ShrinkThenEnlargeDoesNotGiveBackTheImage) {
    IcoEditor ed;
    PaintTags(ed);
    const QImage before = ed.picTarget.Image();
    editor::Shrink(ed);
    editor::Enlarge(ed);
    EXPECT_NE(ed.picTarget.Image(), before);
    EXPECT_EQ(ed.UndoCount, 2);
}

}  // namespace
