// Mouse input the handlers never hear of: presses on the edit view's frame, and buttons other
// than left, right and middle. Drags that leave the view still count.
#include "window_fixture.h"

namespace {

using editor::ColorValue;
using editor::RGB;

constexpr ColorValue kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0);

class InputTest : public WindowTest {
  protected:
    // Everything a press in the edit view can change.
    struct State {
        QImage canvas, view;
        int UndoCount;
        bool Modified;
        std::int16_t ToolNo;
        ColorValue left, right;
        bool operator==(const State&) const = default;
    };
    State Now() const {
        return {w->ed.picTarget.Image(),
                w->ed.picEdit.Image(),
                w->ed.UndoCount,
                w->Modified,
                w->ed.ToolNo,
                w->picLeft->BackColor(),
                w->picRight->BackColor()};
    }
    void ChooseTool(int toolNo) {
        Press(w->imgTool[toolNo - 1], QPointF(16, 16));
        Release(w->imgTool[toolNo - 1], QPointF(16, 16));
        ASSERT_EQ(w->ed.ToolNo, toolNo);
    }
    // A position in the edit view's drawing area (view pixels) in the widget's coordinates.
    QPointF InView(double x, double y) const {
        const int b = w->picEdit->border();
        return QPointF(x + b, y + b);
    }
};

// The frame sits at -1 and 384 in view pixels. A press there, whatever follows it with the
// button held, changes nothing: no snapshot, no change mark, no pixel.
TEST_F(InputTest, APressOnTheEditViewsFrameDoesNothing) {
    const std::vector<QPointF> frame{{-1, 100}, {384, 100}, {100, -1},   {100, 384},
                                     {-1, -1},  {384, 384}, {-0.5, 200}, {200, 384.5}};
    // A press on the frame, optionally dragged into the view, released where the drag ended.
    for (const bool dragIn : {false, true}) {
        for (std::size_t i = 0; i < editor::kTools.size(); ++i) {
            const char* name = editor::kTools[i].picture;
            ChooseTool(editor::ToolNoOf(i));
            for (const QPointF at : frame) {
                const State before = Now();
                Press(w->picEdit, InView(at.x(), at.y()));
                QPointF last = InView(at.x(), at.y());
                if (dragIn) {
                    last = InView(190, 190);
                    Move(w->picEdit, InView(60, 300));
                    Move(w->picEdit, last);
                }
                Release(w->picEdit, last);
                EXPECT_TRUE(Now() == before) << name << " at " << at.x() << "," << at.y()
                                             << (dragIn ? ", dragged into the view" : "");
            }
        }
    }
    // The edge pixels of the drawing area are the view's own.
    ChooseTool(1);
    Press(w->picEdit, InView(383, 0));
    Release(w->picEdit, InView(383, 0));
    EXPECT_EQ(Pixel(31, 0), kBlack);
    EXPECT_EQ(w->ed.UndoCount, 1);
    EXPECT_TRUE(w->Modified);
}

// A drag begun in the view goes on outside it, and what lies outside the canvas is dropped.
TEST_F(InputTest, ADragThatLeavesTheViewKeepsWorking) {
    Press(w->picEdit, CellCentre(30, 5));
    Move(w->picEdit, InView(400, 66));  // beyond the frame: column 33
    Move(w->picEdit, CellCentre(31, 5));
    Release(w->picEdit, CellCentre(31, 5));
    EXPECT_EQ(Pixel(30, 5), kBlack);
    EXPECT_EQ(Pixel(31, 5), kBlack);
    EXPECT_EQ(w->ed.UndoCount, 1);

    ChooseTool(4);
    Press(w->picEdit, CellCentre(2, 8));
    Move(w->picEdit, InView(-30, 102));  // ends the line in column -3
    Release(w->picEdit, InView(-30, 102));
    for (int x = 0; x <= 2; ++x) EXPECT_EQ(Pixel(x, 8), kBlack) << x;
    EXPECT_EQ(Pixel(3, 8), kWhite);
    EXPECT_EQ(w->ed.UndoCount, 2);
}

// Only left, right and middle exist for the handlers: every control that answers the mouse
// ignores any other button, and still answers those three.
TEST_F(InputTest, OnlyTheLeftRightAndMiddleButtonsCount) {
    struct Target {
        const char* name;
        std::function<void(Qt::MouseButton)> use;
    };
    const std::vector<Target> targets{
        {"pencil stroke",
         [this](Qt::MouseButton b) {
             Press(w->picEdit, CellCentre(4, 4), b);
             Move(w->picEdit, CellCentre(5, 4), b);
             Release(w->picEdit, CellCentre(5, 4), b);
         }},
        {"line",
         [this](Qt::MouseButton b) {
             ChooseTool(4);
             Press(w->picEdit, CellCentre(4, 4), b);
             Move(w->picEdit, CellCentre(9, 6), b);
             Release(w->picEdit, CellCentre(9, 6), b);
         }},
        {"fill",
         [this](Qt::MouseButton b) {
             ChooseTool(3);
             Press(w->picEdit, CellCentre(4, 4), b);
             Release(w->picEdit, CellCentre(4, 4), b);
         }},
        {"tool button",
         [this](Qt::MouseButton b) {
             Press(w->imgTool[5], QPointF(16, 16), b);
             Release(w->imgTool[5], QPointF(16, 16), b);
         }},
        {"palette",
         [this](Qt::MouseButton b) {
             Press(w->picPalet, QPointF(100, 5), b);  // yellow
             Release(w->picPalet, QPointF(100, 5), b);
         }},
        {"key colour box",
         [this](Qt::MouseButton b) {
             Press(w->picTranspare, QPointF(5, 5), b);
             Release(w->picTranspare, QPointF(5, 5), b);
         }},
    };
    const std::vector<std::pair<Qt::MouseButton, bool>> buttons{
        {Qt::LeftButton, true},    {Qt::RightButton, true},    {Qt::MiddleButton, true},
        {Qt::BackButton, false},   {Qt::ForwardButton, false}, {Qt::TaskButton, false},
        {Qt::ExtraButton4, false}, {Qt::ExtraButton9, false},
    };
    for (const Target& target : targets) {
        for (const auto& [button, counts] : buttons) {
            ChooseTool(1);
            w->picLeft->SetBackColor(kRed);
            w->picRight->SetBackColor(kRed);
            const State before = Now();
            target.use(button);
            // Choosing the line or fill tool is part of the use, not of the button's effect.
            State after = Now();
            after.ToolNo = std::string(target.name) == "tool button" ? after.ToolNo : 1;
            EXPECT_EQ(!(after == before), counts) << target.name << ", button " << int(button);
        }
    }
}

// The Undo button takes no other button either.
TEST_F(InputTest, AnExtraButtonOnTheUndoButtonUndoesNothing) {
    Stroke({{3, 3}});
    for (const Qt::MouseButton b : {Qt::BackButton, Qt::ForwardButton}) {
        Press(UndoButton(), QPointF(16, 16), b);
        Release(UndoButton(), QPointF(16, 16), b);
        EXPECT_EQ(w->ed.UndoCount, 1);
        EXPECT_EQ(Pixel(3, 3), kBlack);
    }
    Press(UndoButton(), QPointF(16, 16), Qt::RightButton);
    Release(UndoButton(), QPointF(16, 16), Qt::RightButton);
    EXPECT_EQ(w->ed.UndoCount, 0);
    EXPECT_EQ(Pixel(3, 3), kWhite);
}

}  // namespace
