#include "editor/tools.h"

#include <gtest/gtest.h>

#include <QRect>
#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "editor/editview.h"
#include "editor/undo.h"
#include "support/grid.h"

namespace {

using editor::ColorValue;
using editor::IcoEditor;
using editor::RGB;
using Rows = std::vector<std::string>;

constexpr ColorValue W = RGB(255, 255, 255), K = RGB(0, 0, 0), R = RGB(255, 0, 0),
                     Y = RGB(255, 255, 0), F = RGB(240, 240, 240);
const std::map<ColorValue, char> kLegend{
    {W, '.'}, {K, '#'}, {R, 'r'},
    {Y, 'y'}, {F, 'f'}, {editor::ResolveRGB(editor::kInactiveTitleBar), 't'}};

struct Cell {
    int c, r;
};

// The tool numbers of the table's rows with this gesture, so that a new row is tested with its
// kind.
std::vector<int> ToolsOf(editor::Gesture gesture) {
    std::vector<int> found;
    for (std::size_t i = 0; i < editor::kTools.size(); ++i)
        if (editor::kTools[i].gesture == gesture) found.push_back(editor::ToolNoOf(i));
    return found;
}

// One stroke of one tool: a press in the middle of the first cell, moves through the others and
// the release where the last move was, with a button mask and the colours of the two boxes.
struct Stroke {
    int tool;
    std::vector<Cell> cells;
    int button = 1;
    ColorValue left = K, right = W;
    int shift = 0;  // of the press and release; moves carry none
};

// A bare editor, driven as the edit view drives it.
class ToolStrokes : public ::testing::Test {
  protected:
    static double Middle(int cell) { return 12.0 * cell + 6; }

    void Draw(const Stroke& s) {
        ed.ToolNo = std::int16_t(s.tool);
        const editor::ToolEnv env{s.left, s.right, &modified, tools};
        const Cell first = s.cells.front(), last = s.cells.back();
        editor::EditMouseDown(ed, env, s.button, s.shift, Middle(first.c), Middle(first.r));
        for (std::size_t i = 1; i < s.cells.size(); ++i)
            editor::EditMouseMove(ed, env, s.button, 0, Middle(s.cells[i].c), Middle(s.cells[i].r));
        editor::EditMouseUp(ed, env, s.button, s.shift, Middle(last.c), Middle(last.r));
    }
    void Draw(const std::vector<Stroke>& strokes) {
        for (const Stroke& s : strokes) Draw(s);
    }

    Rows Canvas(QRect r) const {
        return testing_support::Grid(ed.picTarget, kLegend, r.x(), r.y(), r.width(), r.height());
    }
    std::int64_t Pixel(int x, int y) const { return ed.picTarget.Point(x, y); }
    // The view must show exactly the canvas: every cell's inside in its pixel's colour.
    void ExpectViewShowsCanvas() const {
        for (int r = 0; r < 32; ++r)
            for (int c = 0; c < 32; ++c)
                ASSERT_EQ(ed.picEdit.Point(12 * c + 6, 12 * r + 6), Pixel(c, r)) << c << "," << r;
    }

    IcoEditor ed;
    bool modified = false;
    editor::Tools tools = editor::kTools;
};

// What the strokes leave on the canvas, and the view showing the same.
TEST_F(ToolStrokes, StrokesPaintTheCanvasAsDrawn) {
    const std::vector<Stroke> outline{{.tool = 5, .cells = {{5, 5}, {4, 7}, {2, 9}}}};
    const std::vector<Stroke> wall{{.tool = 1, .cells = {{0, 2}, {1, 2}, {2, 2}, {2, 1}, {2, 0}}}};
    const Stroke redYellow{.tool = 9, .cells = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 0}}};
    struct Case {
        const char* name;
        std::vector<Stroke> strokes;
        QRect region;
        Rows canvas;
    };
    const std::vector<Case> cases{
        {"pencil over many cells",
         {{.tool = 1, .cells = {{1, 1}, {2, 1}, {3, 1}, {3, 2}, {3, 2}}}},
         {0, 0, 5, 4},
         {".....", ".###.", "...#.", "....."}},
        {"brush: a plus, clipped at the edges",
         {{.tool = 2, .cells = {{0, 0}}}, {.tool = 2, .cells = {{3, 2}}}},
         {0, 0, 5, 4},
         {"##...", "#..#.", "..###", "...#."}},
        {"rectangle dragged up and left: the cells are its corners",
         outline,
         {1, 4, 6, 7},
         {"......", ".####.", ".#..#.", ".#..#.", ".#..#.", ".####.", "......"}},
        {"filled rectangle over it in the right button's colour",
         {outline[0], {.tool = 6, .cells = {{5, 5}, {2, 9}}, .button = 2, .right = R}},
         {1, 4, 6, 7},
         {"......", ".rrrr.", ".rrrr.", ".rrrr.", ".rrrr.", ".rrrr.", "......"}},
        {"the same in white hides the outline whole",
         {outline[0], {.tool = 6, .cells = {{5, 5}, {2, 9}}, .button = 2}},
         {1, 4, 6, 7},
         {"......", "......", "......", "......", "......", "......", "......"}},
        {"dither red and yellow: the cell decides, painting twice changes nothing",
         {redYellow},
         {0, 0, 3, 2},
         {"ryr", "..y"}},
        {"dither red and button face ignores the button's colour",
         {redYellow, {.tool = 10, .cells = {{0, 1}, {1, 1}}, .button = 2}},
         {0, 0, 3, 2},
         {"ryr", "fry"}},
        {"fill takes the connected region of the pixel under the pointer",
         {wall[0], {.tool = 3, .cells = {{0, 0}}, .left = R}},
         {0, 0, 4, 4},
         {"rr#.", "rr#.", "###.", "...."}},
        {"fill with the colour already there",
         {{.tool = 3, .cells = {{4, 4}}, .left = W}},
         {0, 0, 3, 1},
         {"..."}},
        {"the middle button paints in the right colour",
         {{.tool = 1, .cells = {{6, 6}}, .button = 4, .right = R}},
         {5, 6, 3, 1},
         {".r."}},
        {"the key colour paints as its colour resolved",
         {{.tool = 1, .cells = {{0, 0}}, .left = editor::kInactiveTitleBar}},
         {0, 0, 2, 1},
         {"t."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ed.InitSurfaces();
        Draw(c.strokes);
        EXPECT_EQ(Canvas(c.region), c.canvas);
        ExpectViewShowsCanvas();
    }
}

TEST_F(ToolStrokes, ShapesPressedAndReleasedInOneCellAreDegenerate) {
    for (int tool : ToolsOf(editor::Gesture::Shape)) {
        ed.InitSurfaces();
        Draw(Stroke{.tool = tool, .cells = {{5, 5}}});
        EXPECT_EQ(Canvas({4, 4, 3, 3}), (Rows{"...", ".#.", "..."})) << "tool " << tool;
    }
}

TEST_F(ToolStrokes, PaintingDrawsTheGridOverThePaintedCells) {
    Draw(Stroke{.tool = 1, .cells = {{1, 1}, {2, 1}}});
    EXPECT_EQ(ed.picEdit.Point(24, 20), F);
    EXPECT_EQ(ed.picEdit.Point(30, 20), K);
}

// A stroke is one snapshot however many cells it crosses; a press with Alt alone is taken for a
// replayed one and takes none. Every press marks the document changed.
TEST_F(ToolStrokes, EachPressedStrokeIsOneSnapshotAndMarksTheDocumentChanged) {
    struct Case {
        const char* name;
        std::vector<Stroke> strokes;
        int snapshots;
    };
    const std::vector<Case> cases{
        {"pencil over five cells", {{.tool = 1, .cells = {{1, 1}, {2, 1}, {3, 1}, {3, 2}}}}, 1},
        {"two dither strokes",
         {{.tool = 9, .cells = {{0, 0}, {1, 0}}}, {.tool = 10, .cells = {{0, 1}, {1, 1}}}},
         2},
        {"a fill that changes nothing", {{.tool = 3, .cells = {{4, 4}}, .left = W}}, 1},
        {"a line", {{.tool = 4, .cells = {{1, 1}, {6, 2}, {9, 9}}}}, 1},
        {"a press with Alt", {{.tool = 1, .cells = {{8, 8}}, .shift = 4}}, 0},
        {"a press with Alt and Shift", {{.tool = 1, .cells = {{8, 8}}, .shift = 5}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ed.InitSurfaces();
        editor::ResetUndo(ed);
        modified = false;
        Draw(c.strokes);
        EXPECT_EQ(ed.UndoCount, c.snapshots);
        EXPECT_TRUE(modified);
    }
    ed.InitSurfaces();
    Draw(Stroke{.tool = 1, .cells = {{8, 8}}, .shift = 4});
    EXPECT_EQ(Pixel(8, 8), K) << "the Alt press still paints";
}

// Whatever its gesture, a stroke of any tool is one snapshot, marks the document changed and
// leaves the view showing the canvas.
TEST_F(ToolStrokes, EveryToolsStrokeIsOneSnapshotAndLeavesTheViewShowingTheCanvas) {
    for (std::size_t i = 0; i < editor::kTools.size(); ++i) {
        SCOPED_TRACE(editor::kTools[i].picture);
        ed.InitSurfaces();
        editor::ResetUndo(ed);
        editor::RedrawEdit(ed);
        modified = false;
        Draw(Stroke{.tool = editor::ToolNoOf(i), .cells = {{3, 3}, {8, 5}, {6, 11}}, .left = R});
        EXPECT_EQ(ed.UndoCount, 1);
        EXPECT_TRUE(modified);
        ExpectViewShowsCanvas();
    }
}

TEST_F(ToolStrokes, OneUndoTakesBackAWholeStrokeButNotTheChangedMark) {
    Draw(Stroke{.tool = 1, .cells = {{1, 1}, {2, 1}, {3, 1}, {3, 2}, {3, 2}}});
    editor::PopUndo(ed);
    EXPECT_EQ(Canvas({0, 0, 5, 4}), (Rows{".....", ".....", ".....", "....."}));
    ExpectViewShowsCanvas();
    EXPECT_EQ(ed.UndoCount, 0);
    EXPECT_TRUE(modified) << "a press counts even when undone";
}

TEST_F(ToolStrokes, ThreeStrokesAndThreeUndosGiveBackTheStartAndAFourthDoesNothing) {
    const QImage start = ed.picTarget.Image();
    Draw({{.tool = 1, .cells = {{1, 1}}},
          {.tool = 1, .cells = {{2, 2}, {3, 3}}},
          {.tool = 6, .cells = {{0, 0}, {4, 4}}}});
    EXPECT_EQ(ed.UndoCount, 3);
    for (int i = 0; i < 3; ++i) editor::PopUndo(ed);
    EXPECT_EQ(ed.picTarget.Image(), start);
    ExpectViewShowsCanvas();
    editor::PopUndo(ed);
    EXPECT_EQ(ed.UndoCount, 0);
    EXPECT_EQ(ed.picTarget.Image(), start);
}

TEST_F(ToolStrokes, TheLinePreviewIsInvertedOnTheViewAndGoneAfterTheRelease) {
    ed.ToolNo = 4;
    const editor::ToolEnv env{K, W, &modified};
    editor::RedrawEdit(ed);
    editor::EditMouseDown(ed, env, 1, 0, Middle(1), Middle(1));
    editor::EditMouseMove(ed, env, 1, 0, Middle(5), Middle(1));
    // The preview joins points 10 right of and below the cell origins: row 22.
    EXPECT_EQ(ed.picEdit.Point(12 * 3 + 10, 22), K);
    EXPECT_EQ(Pixel(3, 1), W) << "nothing on the canvas before the release";
    editor::EditMouseMove(ed, env, 1, 0, Middle(5), Middle(3));
    EXPECT_EQ(ed.picEdit.Point(12 * 3 + 6, 22), W) << "the old preview is erased";
    editor::EditMouseUp(ed, env, 1, 0, Middle(9), Middle(9));  // the release does not move the end
    EXPECT_EQ(Pixel(1, 1), K);
    EXPECT_EQ(Pixel(5, 3), K);
    EXPECT_EQ(Pixel(9, 9), W);
    ExpectViewShowsCanvas();
}

// Wherever a drag has been, the view shows only the preview to the cell it is over now, and
// nothing reaches the canvas before the release.
TEST_F(ToolStrokes, EveryShapePreviewFollowsTheDragAndErasesItsLastPosition) {
    const editor::ToolEnv env{K, W, &modified};
    for (int tool : ToolsOf(editor::Gesture::Shape)) {
        SCOPED_TRACE(tool);
        IcoEditor direct;
        direct.ToolNo = std::int16_t(tool);
        editor::RedrawEdit(direct);
        const QImage canvas = direct.picTarget.Image(), empty = direct.picEdit.Image();
        editor::EditMouseDown(direct, env, 1, 0, Middle(5), Middle(5));
        editor::EditMouseMove(direct, env, 1, 0, Middle(2), Middle(9));

        ed.InitSurfaces();
        ed.ToolNo = std::int16_t(tool);
        editor::RedrawEdit(ed);
        editor::EditMouseDown(ed, env, 1, 0, Middle(5), Middle(5));
        for (const Cell c : {Cell{9, 8}, Cell{20, 1}, Cell{5, 5}, Cell{2, 9}})
            editor::EditMouseMove(ed, env, 1, 0, Middle(c.c), Middle(c.r));

        EXPECT_NE(direct.picEdit.Image(), empty) << "a preview shows";
        EXPECT_EQ(ed.picEdit.Image(), direct.picEdit.Image());
        EXPECT_EQ(ed.picTarget.Image(), canvas);
    }
}

TEST_F(ToolStrokes, EllipseFromCornerCellToCellThirtyOneFifteen) {
    Draw(Stroke{.tool = 7, .cells = {{0, 0}, {31, 15}}});
    // Centre (15.5, 7.5), radii 15.5 across and 7.5 down: it touches all four sides of the box.
    for (int y : {7, 8}) {
        EXPECT_EQ(Pixel(0, y), K) << y;
        EXPECT_EQ(Pixel(31, y), K) << y;
    }
    EXPECT_TRUE(Pixel(15, 0) == K || Pixel(16, 0) == K);
    EXPECT_TRUE(Pixel(15, 15) == K || Pixel(16, 15) == K);
    EXPECT_EQ(Pixel(0, 0), W);
    EXPECT_EQ(Pixel(15, 7), W) << "an outline";
    for (int x = 0; x < 32; ++x) EXPECT_EQ(Pixel(x, 16), W) << "nothing below the box";
    Draw(Stroke{.tool = 8, .cells = {{0, 0}, {31, 15}}, .button = 2});
    EXPECT_EQ(Pixel(15, 7), W);
    Draw(Stroke{.tool = 8, .cells = {{0, 0}, {31, 15}}, .button = 2, .right = R});
    EXPECT_EQ(Pixel(15, 7), R) << "filled";
    EXPECT_EQ(Pixel(0, 7), R);
}

TEST_F(ToolStrokes, SameColumnEllipseIsACircle) {
    // |dy| = 120 view pixels: radius 5 pixels round (10, 7).
    Draw(Stroke{.tool = 7, .cells = {{10, 2}, {10, 12}}});
    EXPECT_EQ(Pixel(10, 2), K);
    EXPECT_EQ(Pixel(10, 12), K);
    EXPECT_EQ(Pixel(5, 7), K);
    EXPECT_EQ(Pixel(15, 7), K);
    EXPECT_EQ(Pixel(10, 7), W);
}

// The tool buttons, the tooltips and the dispatch all read the rows: each must be complete for
// its gesture.
TEST(ToolTable, EveryRowHasWhatItsGestureNeeds) {
    std::set<std::u16string> tooltips;
    std::set<std::string> pictures;
    for (const editor::ToolInfo& t : editor::kTools) {
        SCOPED_TRACE(t.picture);
        tooltips.insert(t.tooltip);
        pictures.insert(t.picture);
        switch (t.gesture) {
            case editor::Gesture::Paint:
                EXPECT_NE(t.brush, nullptr);
                break;
            case editor::Gesture::Fill:
                break;
            case editor::Gesture::Shape:
                EXPECT_NE(t.preview.draw, nullptr);
                EXPECT_NE(t.shape, nullptr);
                break;
        }
    }
    EXPECT_EQ(tooltips.size(), editor::kTools.size());
    EXPECT_EQ(pictures.size(), editor::kTools.size());
}

// The tools the window has always had keep their numbers (the tests above name tools by them),
// tooltips, pictures and gestures; new rows come after them.
TEST(ToolTable, TheFirstRowsAreTheEditorsOwnTools) {
    using editor::Gesture;
    struct Row {
        int toolNo;
        const char16_t* tooltip;
        const char* picture;
        Gesture gesture;
    };
    const std::vector<Row> rows{
        {1, u"エンピツ", "tool_pencil", Gesture::Paint},
        {2, u"ブラシ", "tool_brush", Gesture::Paint},
        {3, u"塗りつぶし", "tool_fill", Gesture::Fill},
        {4, u"直線", "tool_line", Gesture::Shape},
        {5, u"四角形", "tool_rect", Gesture::Shape},
        {6, u"四角塗りつぶし", "tool_rectfill", Gesture::Shape},
        {7, u"円形", "tool_ellipse", Gesture::Shape},
        {8, u"円形塗りつぶし", "tool_ellipsefill", Gesture::Shape},
        {9, u"茶色", "tool_dither_red_yellow", Gesture::Paint},
        {10, u"濃い茶色", "tool_dither_red_face", Gesture::Paint},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.toolNo);
        const editor::ToolInfo* t = editor::FindTool(r.toolNo);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(std::u16string(t->tooltip), std::u16string(r.tooltip));
        EXPECT_STREQ(t->picture, r.picture);
        EXPECT_EQ(t->gesture, r.gesture);
    }
}

// A tool number without a row draws nothing, but the press is still a press.
TEST_F(ToolStrokes, ANumberOutsideTheTableDrawsNothing) {
    const QImage canvas = ed.picTarget.Image(), view = ed.picEdit.Image();
    for (int tool : {0, int(editor::kTools.size()) + 1, -1}) {
        SCOPED_TRACE(tool);
        modified = false;
        Draw(Stroke{.tool = tool, .cells = {{3, 3}, {5, 6}}});
        EXPECT_EQ(ed.picTarget.Image(), canvas);
        EXPECT_EQ(ed.picEdit.Image(), view);
        EXPECT_TRUE(modified);
    }
    EXPECT_EQ(ed.UndoCount, 3);
}

// The previews: each is undone by drawing it again with the same ends.
TEST(Previews, AnInvertedLineStaysInInvertModeUntilTheNextRedrawAndTwiceLeavesTheView) {
    IcoEditor ed;
    editor::RedrawEdit(ed);
    const QImage before = ed.picEdit.Image();
    const auto line = editor::Inverted<editor::StraightLine>;
    line(ed.picEdit, {70, 70}, {70, 70}, W);  // a cell to the same cell; the colour is ignored
    EXPECT_EQ(ed.picEdit.Point(70, 70), K);
    EXPECT_EQ(ed.picEdit.GetDrawMode(), editor::Surface::DrawMode::Invert);
    line(ed.picEdit, {70, 70}, {70, 70}, W);
    EXPECT_EQ(ed.picEdit.Image(), before);
    line(ed.picEdit, {10, 10}, {300, 200}, 0);
    line(ed.picEdit, {10, 10}, {300, 200}, 0);
    EXPECT_EQ(ed.picEdit.Image(), before);
    editor::RedrawEdit(ed);
    EXPECT_EQ(ed.picEdit.GetDrawMode(), editor::Surface::DrawMode::Copy);
}

// Every shape tool's preview, between any two points of the view and beyond it, shows and is
// gone when drawn again: it inverts each pixel it covers once.
TEST(Previews, EveryShapesPreviewDrawnTwiceLeavesTheView) {
    const std::vector<std::pair<QPointF, QPointF>> ends{
        {{70, 70}, {70, 70}},     {{10, 10}, {300, 200}},         {{300, 200}, {10, 10}},
        {{34, 190}, {34, 22}},    {{22, 130}, {370, 130}},        {{370, 10}, {10, 370}},
        {{-30, 100}, {200, 420}}, {{190.5, 11.5}, {10.5, 300.5}},
    };
    for (int tool : ToolsOf(editor::Gesture::Shape)) {
        const editor::Preview& preview = editor::FindTool(tool)->preview;
        for (const auto& [a, b] : ends) {
            SCOPED_TRACE(testing::Message() << "tool " << tool << " from " << a.x() << "," << a.y()
                                            << " to " << b.x() << "," << b.y());
            IcoEditor ed;
            editor::RedrawEdit(ed);
            const QImage before = ed.picEdit.Image();
            preview.draw(ed.picEdit, a + preview.offset, b + preview.offset, 0);
            EXPECT_NE(ed.picEdit.Image(), before) << "it shows";
            preview.draw(ed.picEdit, a + preview.offset, b + preview.offset, 0);
            EXPECT_EQ(ed.picEdit.Image(), before);
        }
    }
}

// Every shape tool's figure, drawn in invert mode on white, turns black exactly the pixels it
// paints black in copy mode: it covers each pixel once (one it covered twice would stay white),
// so the same figure can serve as a preview that is erased by drawing it again.
TEST(Figures, EveryShapeCoversEachPixelOnce) {
    const std::vector<std::pair<QPointF, QPointF>> ends{
        {{5, 5}, {5, 5}},   {{5, 5}, {2, 9}},  {{1, 1}, {30, 20}},  {{3, 28}, {3, 4}},
        {{0, 0}, {31, 15}}, {{20, 6}, {9, 6}}, {{-4, 8}, {12, 40}}, {{10, 2}, {10, 12}},
    };
    for (int tool : ToolsOf(editor::Gesture::Shape)) {
        const editor::Figure shape = editor::FindTool(tool)->shape;
        for (const auto& [a, b] : ends) {
            SCOPED_TRACE(testing::Message() << "tool " << tool << " from " << a.x() << "," << a.y()
                                            << " to " << b.x() << "," << b.y());
            editor::Surface copy(32, 32), inverted(32, 32);
            shape(copy, a, b, K);
            inverted.SetDrawMode(editor::Surface::DrawMode::Invert);
            shape(inverted, a, b, K);
            EXPECT_EQ(inverted.Image(), copy.Image());
            shape(inverted, a, b, K);
            EXPECT_EQ(inverted.Image(), editor::Surface(32, 32).Image());
        }
    }
}

TEST(Previews, TheFocusRectRoundsHalvesToEvenAndKeepsTheOrderGiven) {
    IcoEditor ed;
    editor::RedrawEdit(ed);
    const QImage before = ed.picEdit.Image();
    // 10.5 -> 10 and 20.5 -> 20 (halves to even); 11.5 -> 12. Right < left: a drag up or left.
    editor::FocusRect(ed.picEdit, {20.5, 11.5}, {10.5, 30.5}, 0);
    EXPECT_EQ(ed.picEdit.Point(10, 14), K);  // left edge, a dot
    EXPECT_EQ(ed.picEdit.Point(20, 16), K);  // right edge, a dot
    EXPECT_EQ(ed.picEdit.Point(10, 15), W);  // between two dots
    EXPECT_EQ(ed.picEdit.Point(21, 16), W);
    EXPECT_EQ(ed.picEdit.Point(10, 10), W);  // above the top edge
    EXPECT_EQ(ed.picEdit.GetDrawMode(), editor::Surface::DrawMode::Copy);
    editor::FocusRect(ed.picEdit, {20.5, 11.5}, {10.5, 30.5}, 0);
    EXPECT_EQ(ed.picEdit.Image(), before);
}

TEST(Dither, TheColourFollowsTheCellsColumnAndRow) {
    struct Row {
        double x, y;
        ColorValue redYellow, redFace;
    };
    const std::vector<Row> rows{
        {0, 0, R, R},       {12, 0, Y, editor::kButtonFace},
        {11.9, 11.9, R, R}, {24, 12, Y, editor::kButtonFace},
        {12, 12, R, R},     {-12, 0, Y, editor::kButtonFace},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(editor::DitherRedYellow(r.x, r.y), r.redYellow) << r.x << "," << r.y;
        EXPECT_EQ(editor::DitherRedFace(r.x, r.y), r.redFace) << r.x << "," << r.y;
    }
}

// A tool whose cells change at every step, added as a new tool is: one row and its brush; its
// name and picture are the test's own, so that a real spray added to the table never meets it.
// Five different cells at random in the disc of radius 2 round the pointer, in the button's colour,
// drawn from the stroke's seed and the step alone.
void Scatter(const editor::PaintStep& s, editor::Cells& out) {
    std::seed_seq seeds{s.seed, std::uint32_t(s.step)};
    std::mt19937 random(seeds);
    std::vector<QPoint> chosen;
    while (chosen.size() < 5) {
        const QPoint d(int(random() % 5) - 2, int(random() % 5) - 2);
        if (d.x() * d.x() + d.y() * d.y() <= 4 && std::count(chosen.begin(), chosen.end(), d) == 0)
            chosen.push_back(d);
    }
    for (const QPoint d : chosen) out.Add(s.cell + d, s.colour);
}

// A brush that keeps every step it is given and paints the cell under the pointer.
std::vector<editor::PaintStep> recordedSteps;
void Recorder(const editor::PaintStep& s, editor::Cells& out) {
    recordedSteps.push_back(s);
    out.Add(s.cell, s.colour);
}

// The program's table with two rows more, after the others as a new tool's would be.
constexpr int kScatter = int(editor::kTools.size()) + 1, kRecorder = kScatter + 1;
constexpr auto kWithTestTools = [] {
    std::array<editor::ToolInfo, editor::kTools.size() + 2> rows{};
    std::copy(editor::kTools.begin(), editor::kTools.end(), rows.begin());
    rows[kScatter - 1] = editor::PaintTool(u"試験用の散布", "test_only_scatter", Scatter);
    rows[kRecorder - 1] = editor::PaintTool(u"試験用の記録", "test_only_recorder", Recorder);
    return rows;
}();

class NewPaintTools : public ToolStrokes {
  protected:
    NewPaintTools() { tools = kWithTestTools; }

    // The canvas pixels in colour c.
    std::set<std::pair<int, int>> PixelsOf(const IcoEditor& e, ColorValue c) const {
        std::set<std::pair<int, int>> found;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (e.picTarget.Point(x, y) == std::int64_t(c)) found.insert({x, y});
        return found;
    }
};

// The stroke machinery hands a paint tool's brush the step it is at: the cell under the pointer,
// the cell of the press, the step's number, the stroke's seed and the button's colour.
TEST_F(NewPaintTools, ABrushIsGivenEachStepOfTheStroke) {
    recordedSteps.clear();
    ed.stroke.nextSeed = 1234;
    Draw(Stroke{.tool = kRecorder, .cells = {{3, 4}, {5, 6}, {5, 6}, {-1, 2}}, .left = R});
    Draw(Stroke{.tool = kRecorder, .cells = {{7, 8}, {9, 8}}, .button = 2});
    Draw(Stroke{.tool = kRecorder, .cells = {{1, 1}, {2, 1}}, .shift = 4});
    struct Seen {
        QPoint cell, start;
        int step;
        ColorValue colour;
    };
    const std::vector<Seen> want{
        {{3, 4}, {3, 4}, 0, R},  {{5, 6}, {3, 4}, 1, R}, {{5, 6}, {3, 4}, 2, R},
        {{-1, 2}, {3, 4}, 3, R}, {{7, 8}, {7, 8}, 0, W}, {{9, 8}, {7, 8}, 1, W},
        {{1, 1}, {1, 1}, 0, K},  {{2, 1}, {1, 1}, 1, K},
    };
    ASSERT_EQ(recordedSteps.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(recordedSteps[i].cell, want[i].cell);
        EXPECT_EQ(recordedSteps[i].start, want[i].start);
        EXPECT_EQ(recordedSteps[i].step, want[i].step);
        EXPECT_EQ(recordedSteps[i].colour, want[i].colour);
    }
    // One seed for the whole of each stroke, the one asked for first, and a new one for each
    // stroke, an Alt press's too.
    EXPECT_EQ(recordedSteps[0].seed, 1234u);
    for (std::size_t i : {1, 2, 3}) EXPECT_EQ(recordedSteps[i].seed, 1234u);
    EXPECT_EQ(recordedSteps[5].seed, recordedSteps[4].seed);
    EXPECT_EQ(recordedSteps[7].seed, recordedSteps[6].seed);
    EXPECT_EQ((std::set<std::uint32_t>{recordedSteps[0].seed, recordedSteps[4].seed,
                                       recordedSteps[6].seed})
                  .size(),
              3u);
}

TEST_F(NewPaintTools, ASprayIsTheSameForTheSameSeedAndNewAtEveryStep) {
    const Stroke press{.tool = kScatter, .cells = {{10, 10}}};
    const std::set<std::pair<int, int>> disc = [] {
        std::set<std::pair<int, int>> cells;
        for (int y = 8; y <= 12; ++y)
            for (int x = 8; x <= 12; ++x)
                if ((x - 10) * (x - 10) + (y - 10) * (y - 10) <= 4) cells.insert({x, y});
        return cells;
    }();
    // A press alone: five cells of the disc, the view showing them.
    ed.stroke.nextSeed = 7;
    Draw(press);
    const std::set<std::pair<int, int>> first = PixelsOf(ed, K);
    EXPECT_EQ(first.size(), 5u);
    EXPECT_TRUE(std::includes(disc.begin(), disc.end(), first.begin(), first.end()));
    ExpectViewShowsCanvas();

    // The same seed gives the same cells; another seed others.
    ed.InitSurfaces();
    ed.stroke.nextSeed = 7;
    Draw(press);
    EXPECT_EQ(PixelsOf(ed, K), first);
    ed.InitSurfaces();
    ed.stroke.nextSeed = 8;
    Draw(press);
    EXPECT_NE(PixelsOf(ed, K), first);
    EXPECT_EQ(PixelsOf(ed, K).size(), 5u);

    // Moves that stay in the cell are steps too: each adds cells of its own to the press's.
    ed.InitSurfaces();
    ed.stroke.nextSeed = 7;
    Draw(Stroke{.tool = kScatter, .cells = {{10, 10}, {10, 10}, {10, 10}}});
    const std::set<std::pair<int, int>> three = PixelsOf(ed, K);
    EXPECT_TRUE(std::includes(three.begin(), three.end(), first.begin(), first.end()));
    EXPECT_GT(three.size(), 5u);
    EXPECT_TRUE(std::includes(disc.begin(), disc.end(), three.begin(), three.end()));
    ExpectViewShowsCanvas();
}

// The same strokes from the same next seed paint the same, view and canvas; strokes in a row
// take different seeds, so the same press twice sprays twice differently.
TEST_F(NewPaintTools, SpraysAreReproducibleFromTheEditorsSeed) {
    const std::vector<Stroke> strokes{{.tool = kScatter, .cells = {{4, 4}, {6, 5}, {9, 9}}},
                                      {.tool = kScatter, .cells = {{20, 20}}, .left = R},
                                      {.tool = kScatter, .cells = {{20, 20}}, .left = Y}};
    const std::uint32_t seed = ed.stroke.nextSeed;
    Draw(strokes);
    const QImage canvas = ed.picTarget.Image(), view = ed.picEdit.Image();
    EXPECT_FALSE(PixelsOf(ed, R).empty()) << "the second press in the same cell sprays elsewhere";
    EXPECT_EQ(PixelsOf(ed, Y).size(), 5u);
    ed.InitSurfaces();
    ed.stroke.nextSeed = seed;
    Draw(strokes);
    EXPECT_EQ(ed.picTarget.Image(), canvas);
    EXPECT_EQ(ed.picEdit.Image(), view);
}

// A spray's stroke is one snapshot however many steps it takes, one undo takes it back whole,
// and the press marks the document changed, as for every tool of the table.
TEST_F(NewPaintTools, ASprayStrokeIsOneSnapshot) {
    const QImage start = ed.picTarget.Image();
    editor::ResetUndo(ed);
    Draw(Stroke{.tool = kScatter, .cells = {{3, 3}, {8, 5}, {8, 5}, {6, 11}}});
    EXPECT_EQ(ed.UndoCount, 1);
    EXPECT_TRUE(modified);
    EXPECT_NE(ed.picTarget.Image(), start);
    editor::PopUndo(ed);
    EXPECT_EQ(ed.picTarget.Image(), start);
    ExpectViewShowsCanvas();
}

// A step's cells fill the canvas once at most; a brush that adds more loses the rest, not the
// memory beyond.
TEST(PaintCells, AStepHoldsAsManyCellsAsTheCanvasHas) {
    editor::Cells cells;
    for (int i = 0; i < 3 * 1024; ++i) cells.Add(QPoint(i % 32, i / 32 % 32), R);
    EXPECT_EQ(cells.size(), std::size_t(32 * 32));
    IcoEditor ed;
    editor::PaintCells(ed, cells);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(ed.picTarget.Point(x, y), R) << x << "," << y;
}

}  // namespace
