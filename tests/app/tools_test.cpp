// The window's wiring of the tools: the title strip's buttons come from the tool table, and the
// edit view hands its presses, moves and releases to the tools with the colour boxes' colours.
// What the tools draw is tested on a bare editor (tests/editor/tools_test.cpp).
#include "editor/tools.h"

#include <QTest>

#include "app/chrome.h"
#include "app/titlestrip.h"
#include "editor/editview.h"
#include "editor/undo.h"
#include "resources/pictures.h"
#include "window_fixture.h"

namespace {

using editor::ColorValue;
using editor::RGB;

constexpr ColorValue W = RGB(255, 255, 255), K = RGB(0, 0, 0), R = RGB(255, 0, 0),
                     B = RGB(0, 0, 255);

class ToolWiring : public WindowTest {
  protected:
    // Chooses a tool the way the user does: releasing the mouse over its button.
    void ChooseTool(int toolNo) {
        QWidget* b = w->imgTool[toolNo - 1];
        Press(b, QPointF(16, 16));
        Release(b, QPointF(16, 16));
        ASSERT_EQ(w->ed.ToolNo, toolNo);
    }
    void ClickUndoButton() {
        Press(UndoButton(), QPointF(16, 16));
        Release(UndoButton(), QPointF(16, 16));
    }
};

TEST_F(ToolWiring, TheTitleStripHasAButtonForEachToolThenUndo) {
    const std::size_t tools = editor::kTools.size();
    ASSERT_EQ(w->imgTool.size(), tools + 1);
    for (std::size_t i = 0; i < w->imgTool.size(); ++i) {
        SCOPED_TRACE(i);
        app::ImageButton* b = w->imgTool[i];
        const bool undo = i == tools;
        const QString picture =
            undo ? QStringLiteral("tool_undo") : QString::fromLatin1(editor::kTools[i].picture);
        EXPECT_TRUE(resources::Names().contains(picture)) << picture.toStdString();
        EXPECT_EQ(app::ShownPicture(b), picture);
        Move(b, {10, 10}, Qt::NoButton);
        EXPECT_EQ(b->toolTip(),
                  undo ? QStringLiteral("Undo") : QString::fromUtf16(editor::kTools[i].tooltip));
        if (!undo) {
            ChooseTool(editor::ToolNoOf(i));
            EXPECT_EQ(w->picTitle->highlighted(), int(i));
        }
    }
    EXPECT_EQ(app::ShownPicture(w->imgTool.front()), QStringLiteral("tool_pencil"));
}

// A stroke through the window draws what the same stroke draws on a bare editor, with the
// colours of the boxes: the left one for the left button, the right one for the others.
TEST_F(ToolWiring, TheEditViewDrivesTheChosenToolWithTheBoxesColours) {
    w->picLeft->SetBackColor(R);
    w->picRight->SetBackColor(B);
    editor::IcoEditor bare;
    editor::DrawGrid(bare);
    bool bareModified = false;
    const editor::ToolEnv env{R, B, &bareModified};
    const std::vector<std::pair<int, int>> cells{{2, 3}, {6, 4}, {9, 8}};
    const std::vector<std::pair<Qt::MouseButton, int>> buttons{
        {Qt::LeftButton, 1}, {Qt::RightButton, 2}, {Qt::MiddleButton, 4}};
    for (int tool = 1; tool <= int(editor::kTools.size()); ++tool) {
        for (const auto& [button, mask] : buttons) {
            SCOPED_TRACE(testing::Message() << "tool " << tool << ", button " << mask);
            ChooseTool(tool);
            Stroke({cells[0], cells[1], cells[2]}, button);

            bare.ToolNo = std::int16_t(tool);
            auto at = [](int c) { return 12.0 * c + 6; };
            editor::EditMouseDown(bare, env, mask, 0, at(cells[0].first), at(cells[0].second));
            for (std::size_t i = 1; i < cells.size(); ++i)
                editor::EditMouseMove(bare, env, mask, 0, at(cells[i].first), at(cells[i].second));
            editor::EditMouseUp(bare, env, mask, 0, at(cells[2].first), at(cells[2].second));

            ASSERT_EQ(w->ed.picTarget.Image(), bare.picTarget.Image());
            ASSERT_EQ(w->ed.picEdit.Image(), bare.picEdit.Image());
            EXPECT_EQ(w->ed.UndoCount, bare.UndoCount);
            EXPECT_TRUE(w->Modified);
        }
    }
    EXPECT_NE(w->ed.picTarget.Image(), editor::IcoEditor().picTarget.Image()) << "it drew";
}

TEST_F(ToolWiring, TheUndoButtonTakesBackAWholeStroke) {
    Stroke({{1, 1}, {2, 1}, {3, 1}, {3, 2}, {3, 2}});
    ASSERT_EQ(Pixel(2, 1), K);
    EXPECT_EQ(w->ed.UndoCount, 1);
    EXPECT_TRUE(w->Modified);
    ClickUndoButton();
    for (int x = 1; x <= 3; ++x) EXPECT_EQ(Pixel(x, 1), W) << x;
    EXPECT_EQ(Pixel(3, 2), W);
    EXPECT_EQ(w->ed.picEdit.Point(12 * 2 + 6, 12 + 6), W) << "the view shows it";
    EXPECT_EQ(w->ed.UndoCount, 0);
    EXPECT_TRUE(w->Modified) << "a press counts even when undone";
}

TEST_F(ToolWiring, UndoKeys) {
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

TEST_F(ToolWiring, MiddleButtonPaintsWithTheRightColourAndAltPressTakesNoSnapshot) {
    w->picRight->SetBackColor(R);
    Stroke({{6, 6}}, Qt::MiddleButton);
    EXPECT_EQ(Pixel(6, 6), R);
    EXPECT_EQ(w->ed.UndoCount, 1);
    Press(w->picEdit, CellCentre(8, 8), Qt::LeftButton, Qt::AltModifier);
    Release(w->picEdit, CellCentre(8, 8), Qt::LeftButton, Qt::AltModifier);
    EXPECT_EQ(Pixel(8, 8), K);
    EXPECT_EQ(w->ed.UndoCount, 1) << "shift 4 alone is the replayed press: no snapshot";
}

TEST_F(ToolWiring, UndoBringsTheSnapshotBackAsTheCanvasBackground) {
    Stroke({{3, 3}});
    Stroke({{4, 4}});
    ClickUndoButton();
    // A later clear shows the restored snapshot again, not white.
    w->ed.picTarget.Cls();
    EXPECT_EQ(Pixel(3, 3), K);
    EXPECT_EQ(Pixel(4, 4), W);
}

}  // namespace
