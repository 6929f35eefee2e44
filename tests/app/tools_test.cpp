#include <QTest>

#include "editor/editview.h"
#include "editor/undo.h"
#include "support/grid.h"
#include "window_fixture.h"

namespace {

using editor::ColorValue;
using editor::RGB;
using Rows = std::vector<std::string>;

constexpr ColorValue W = RGB(255, 255, 255), K = RGB(0, 0, 0), R = RGB(255, 0, 0),
                     Y = RGB(255, 255, 0), F = RGB(240, 240, 240);
const std::map<ColorValue, char> kLegend{{W, '.'}, {K, '#'}, {R, 'r'}, {Y, 'y'}, {F, 'f'}};

class ToolsTest : public WindowTest {
  protected:
    // Chooses a tool the way the user does: releasing the mouse over its button.
    void ChooseTool(int toolNo) {
        QWidget* b = w->imgTool[toolNo - 1];
        Press(b, QPointF(16, 16));
        Release(b, QPointF(16, 16));
        ASSERT_EQ(w->ed.ToolNo, toolNo);
    }
    void ClickUndoButton() {
        Press(w->imgTool[10], QPointF(16, 16));
        Release(w->imgTool[10], QPointF(16, 16));
    }
    Rows Canvas(int x0, int y0, int wdt, int hgt) const {
        return testing_support::Grid(w->ed.picTarget, kLegend, x0, y0, wdt, hgt);
    }
    // The view must show exactly the canvas: every cell's inside in its pixel's colour.
    void ExpectViewShowsCanvas() const {
        for (int r = 0; r < 32; ++r)
            for (int c = 0; c < 32; ++c)
                ASSERT_EQ(w->ed.picEdit.Point(12 * c + 6, 12 * r + 6), Pixel(c, r))
                    << c << "," << r;
    }
};

TEST_F(ToolsTest, OnePencilStrokeOverManyCellsIsOneUndo) {
    Stroke({{1, 1}, {2, 1}, {3, 1}, {3, 2}, {3, 2}});
    EXPECT_EQ(Canvas(0, 0, 5, 4), (Rows{".....", ".###.", "...#.", "....."}));
    ExpectViewShowsCanvas();
    EXPECT_EQ(w->ed.picEdit.Point(24, 20), F) << "grid line on top of the painted cells";
    EXPECT_EQ(w->ed.UndoCount, 1);
    EXPECT_TRUE(w->Modified);
    ClickUndoButton();
    EXPECT_EQ(Canvas(0, 0, 5, 4), (Rows{".....", ".....", ".....", "....."}));
    ExpectViewShowsCanvas();
    EXPECT_EQ(w->ed.UndoCount, 0);
    EXPECT_TRUE(w->Modified) << "a press counts even when undone";
}

TEST_F(ToolsTest, BrushPaintsAPlusClippedAtTheEdges) {
    ChooseTool(2);
    Stroke({{0, 0}});
    Stroke({{3, 2}});
    EXPECT_EQ(Canvas(0, 0, 5, 4), (Rows{"##...", "#..#.", "..###", "...#."}));
    ExpectViewShowsCanvas();
}

TEST_F(ToolsTest, ShapesPressedAndReleasedInOneCellAreDegenerate) {
    for (int tool : {4, 5, 6, 7, 8}) {
        w->ed.InitSurfaces();
        editor::RedrawEdit(w->ed);
        ChooseTool(tool);
        Stroke({{5, 5}});
        EXPECT_EQ(Canvas(4, 4, 3, 3), (Rows{"...", ".#.", "..."})) << "tool " << tool;
    }
}

TEST_F(ToolsTest, RectangleDraggedUpLeftHasTheCellsAsCorners) {
    ChooseTool(5);
    Stroke({{5, 5}, {4, 7}, {2, 9}});
    EXPECT_EQ(Canvas(1, 4, 6, 7),
              (Rows{"......", ".####.", ".#..#.", ".#..#.", ".#..#.", ".####.", "......"}));
    ExpectViewShowsCanvas();
    ChooseTool(6);
    Stroke({{5, 5}, {2, 9}}, Qt::RightButton);  // the right colour: white over the outline
    EXPECT_EQ(Canvas(1, 4, 6, 7),
              (Rows{"......", "......", "......", "......", "......", "......", "......"}));
}

TEST_F(ToolsTest, ShapePreviewsAreInvertedOnTheViewAndGoneAfterTheRelease) {
    ChooseTool(4);
    Press(w->picEdit, CellCentre(1, 1));
    Move(w->picEdit, CellCentre(5, 1));
    // The preview joins points 10 right of and below the cell origins: row 22.
    EXPECT_EQ(w->ed.picEdit.Point(12 * 3 + 10, 22), K);
    EXPECT_EQ(Pixel(3, 1), W) << "nothing on the canvas before the release";
    Move(w->picEdit, CellCentre(5, 3));
    EXPECT_EQ(w->ed.picEdit.Point(12 * 3 + 6, 22), W) << "the old preview is erased";
    Release(w->picEdit, CellCentre(9, 9));  // the release does not move the end
    EXPECT_EQ(Pixel(1, 1), K);
    EXPECT_EQ(Pixel(5, 3), K);
    EXPECT_EQ(Pixel(9, 9), W);
    ExpectViewShowsCanvas();
}

TEST_F(ToolsTest, EllipseFromCornerCellToCellThirtyOneFifteen) {
    ChooseTool(7);
    Stroke({{0, 0}, {31, 15}});
    // Centre (15.5, 7.5), radii 15.5 across and 7.5 down: it touches all four sides of the box.
    for (int y = 0; y < 16; ++y) {
        bool any_left = Pixel(0, y) == K, any_right = Pixel(31, y) == K;
        if (y == 7 || y == 8) {
            EXPECT_TRUE(any_left && any_right) << y;
        }
    }
    EXPECT_TRUE(Pixel(15, 0) == K || Pixel(16, 0) == K);
    EXPECT_TRUE(Pixel(15, 15) == K || Pixel(16, 15) == K);
    EXPECT_EQ(Pixel(0, 0), W);
    EXPECT_EQ(Pixel(15, 7), W) << "an outline";
    for (int x = 0; x < 32; ++x) EXPECT_EQ(Pixel(x, 16), W) << "nothing below the box";
    ChooseTool(8);
    Stroke({{0, 0}, {31, 15}}, Qt::RightButton);
    EXPECT_EQ(Pixel(15, 7), W);
    w->picRight->SetBackColor(R);
    Stroke({{0, 0}, {31, 15}}, Qt::RightButton);
    EXPECT_EQ(Pixel(15, 7), R) << "filled";
    EXPECT_EQ(Pixel(0, 7), R);
}

TEST_F(ToolsTest, SameColumnEllipseIsACircle) {
    ChooseTool(7);
    Stroke({{10, 2}, {10, 12}});  // |dy| = 120 view pixels: radius 5 pixels round (10, 7)
    EXPECT_EQ(Pixel(10, 2), K);
    EXPECT_EQ(Pixel(10, 12), K);
    EXPECT_EQ(Pixel(5, 7), K);
    EXPECT_EQ(Pixel(15, 7), K);
    EXPECT_EQ(Pixel(10, 7), W);
}

TEST_F(ToolsTest, DitherColoursDependOnlyOnTheCell) {
    ChooseTool(9);
    Stroke({{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 0}});
    EXPECT_EQ(Canvas(0, 0, 3, 2), (Rows{"ryr", "..y"}));
    ChooseTool(10);
    Stroke({{0, 1}, {1, 1}}, Qt::RightButton);  // the button colours do not matter
    EXPECT_EQ(Canvas(0, 0, 3, 2), (Rows{"ryr", "fry"}));
    EXPECT_EQ(w->ed.UndoCount, 2);
}

TEST_F(ToolsTest, FloodFillTakesTheConnectedRegionOfThePixelUnderThePointer) {
    Stroke({{0, 2}, {1, 2}, {2, 2}, {2, 1}, {2, 0}});
    ChooseTool(3);
    w->picLeft->SetBackColor(R);
    Stroke({{0, 0}});
    EXPECT_EQ(Canvas(0, 0, 4, 4), (Rows{"rr#.", "rr#.", "###.", "...."}));
    ExpectViewShowsCanvas();
}

TEST_F(ToolsTest, FillWithTheColourAlreadyThereStillSnapshotsAndMarksChanged) {
    ChooseTool(3);
    w->picLeft->SetBackColor(W);
    Stroke({{4, 4}});
    EXPECT_EQ(w->ed.UndoCount, 1);
    EXPECT_TRUE(w->Modified);
    EXPECT_EQ(Canvas(0, 0, 3, 1), (Rows{"..."}));
}

TEST_F(ToolsTest, ThreeStrokesAndThreeUndosGiveBackTheStartAndAFourthDoesNothing) {
    const QImage start = w->ed.picTarget.Image();
    Stroke({{1, 1}});
    Stroke({{2, 2}, {3, 3}});
    ChooseTool(6);
    Stroke({{0, 0}, {4, 4}});
    EXPECT_EQ(w->ed.UndoCount, 3);
    for (int i = 0; i < 3; ++i) Key(Qt::Key_Backspace);
    EXPECT_EQ(w->ed.picTarget.Image(), start);
    ExpectViewShowsCanvas();
    Key(Qt::Key_Backspace);
    EXPECT_EQ(w->ed.UndoCount, 0);
    EXPECT_EQ(w->ed.picTarget.Image(), start);
}

TEST_F(ToolsTest, UndoKeys) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool undoes;
    };
    const std::vector<Case> cases{
        {Qt::Key_Z, Qt::ControlModifier, true},
        {Qt::Key_Z, Qt::NoModifier, false},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, false},
        {Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier, false},
        {Qt::Key_Z, Qt::ShiftModifier, false},
        // Only Shift, Ctrl and Alt make the shift state: Meta or the keypad change nothing.
        {Qt::Key_Z, Qt::ControlModifier | Qt::MetaModifier, true},
        {Qt::Key_Z, Qt::ControlModifier | Qt::KeypadModifier, true},
        {Qt::Key_Backspace, Qt::NoModifier, true},
        {Qt::Key_Backspace, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, true},
    };
    for (const auto& c : cases) {
        Stroke({{7, 7}});
        ASSERT_EQ(Pixel(7, 7), K);
        Key(c.key, c.mods);
        EXPECT_EQ(Pixel(7, 7), c.undoes ? W : K) << c.key << " " << c.mods;
        w->ed.InitSurfaces();
        editor::ResetUndo(w->ed);
    }
}

TEST_F(ToolsTest, MiddleButtonPaintsWithTheRightColourAndAltPressTakesNoSnapshot) {
    w->picRight->SetBackColor(R);
    Stroke({{6, 6}}, Qt::MiddleButton);
    EXPECT_EQ(Pixel(6, 6), R);
    EXPECT_EQ(w->ed.UndoCount, 1);
    Press(w->picEdit, CellCentre(8, 8), Qt::LeftButton, Qt::AltModifier);
    Release(w->picEdit, CellCentre(8, 8), Qt::LeftButton, Qt::AltModifier);
    EXPECT_EQ(Pixel(8, 8), K);
    EXPECT_EQ(w->ed.UndoCount, 1) << "shift 4 alone is the replayed press: no snapshot";
}

TEST_F(ToolsTest, KeyColourPaintedIsTheSystemColourResolved) {
    w->picLeft->SetBackColor(w->ed.TransColor);
    Stroke({{0, 0}});
    EXPECT_EQ(Pixel(0, 0), editor::ResolveRGB(editor::kInactiveTitleBar));
}

TEST_F(ToolsTest, UndoBringsTheSnapshotBackAsTheCanvasBackground) {
    Stroke({{3, 3}});
    Stroke({{4, 4}});
    ClickUndoButton();
    // A later clear shows the restored snapshot again, not white.
    w->ed.picTarget.Cls();
    EXPECT_EQ(Pixel(3, 3), K);
    EXPECT_EQ(Pixel(4, 4), W);
}

}  // namespace
