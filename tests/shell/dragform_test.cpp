/*
 * Tests WindowDrag and EdgeResizer on a real frameless top-level widget shown on the test
 * platform. Mouse events carry explicit global positions and go out through sendEvent to one of
 * two targets: a child strip that forwards press, move and release to a WindowDrag, or the
 * window's QWindow, where edge presses must go to the resizer and all other presses on to the
 * content. Drag cases are written as offsets from the press point and checked against where the
 * window ends up. Resize cases press at a window-local point, drag by a delta and compare the
 * whole geometry.
 */
#include "shell/dragform.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <ostream>

namespace shell {
namespace {

// Sends a mouse event at a global position, as the platform would, to a widget or a QWindow.
void Send(QObject* target, QPoint local, QEvent::Type type, QPoint global, Qt::MouseButton button,
          Qt::MouseButtons buttons) {
    // Local and window-local are set to the same point; the callers work out local from the global
    // point, so the two describe one position.
    QMouseEvent event(type, QPointF(local), QPointF(local), QPointF(global), button, buttons,
                      Qt::NoModifier);
    // sendEvent returns only after the handler has run, so each event's effect is in place before
    // the next one is built.
    QCoreApplication::sendEvent(target, &event);
}

// A frameless top-level window, shown at a known place.
class ShownWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        // Without a frame, the geometry and pos() both name the content's top-left, which the
        // window-local press points below rely on.
        window_.setWindowFlag(Qt::FramelessWindowHint);
        window_.setGeometry(kStart);
        window_.show();
        // A fatal failure in SetUp keeps the test body from running, so no geometry is checked on
        // a window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
        ASSERT_EQ(window_.geometry(), kStart);
    }

    // 200 × 150 at (100, 100); every expected position and geometry below is given relative to
    // this.
    static constexpr QRect kStart{100, 100, 200, 150};
    QWidget window_;
};

// A strip that stands for the title bar and feeds its mouse events to the drag.
class TitleStrip : public QWidget {
  public:
    // drag_ gets the top-level window, whose position the tests check, while the strip only
    // receives the events.
    explicit TitleStrip(QWidget* window) : QWidget(window), drag_(window) {}

  protected:
    void mousePressEvent(QMouseEvent* e) override { drag_.MousePress(*e); }
    void mouseMoveEvent(QMouseEvent* e) override { drag_.MouseMove(*e); }
    void mouseReleaseEvent(QMouseEvent* e) override { drag_.MouseRelease(*e); }

  private:
    WindowDrag drag_;
};

// One pointer event of a gesture, relative to the press point.
struct Pointer {
    QEvent::Type type;
    QPoint delta;
    // The button that changed, set on press and release only; buttons is the set held after the
    // event, so a drag's move has NoButton here and the left button in buttons.
    Qt::MouseButton button;
    Qt::MouseButtons buttons;
};

constexpr auto kPress = QEvent::MouseButtonPress;
constexpr auto kMove = QEvent::MouseMove;
constexpr auto kRelease = QEvent::MouseButtonRelease;
constexpr Qt::MouseButton kLeft = Qt::LeftButton;
constexpr Qt::MouseButton kNone = Qt::NoButton;

struct DragCase {
    const char* name;
    std::vector<Pointer> gesture;
    QPoint moved;  // how far the window ends up from where it was
};

// Prints a gesture as its button, its events with their offsets from the press point (a move
// with a button held is a drag) and where the window ends up, e.g. "left: press 0,0, drag 30,20,
// release 30,20, moved 30,20".
void PrintTo(const DragCase& c, std::ostream* os) {
    // The first press names the gesture's button; a gesture with no press prints "no button", and
    // any button other than left prints "right".
    const auto press = std::find_if(c.gesture.begin(), c.gesture.end(),
                                    [](const Pointer& p) { return p.type == kPress; });
    *os << (press == c.gesture.end() ? "no button"
            : press->button == kLeft ? "left"
                                     : "right")
        << ": ";
    // A move is printed as "drag" when any button is held, otherwise as "move".
    for (const Pointer& p : c.gesture) {
        *os << (p.type == kPress     ? "press "
                : p.type == kRelease ? "release "
                : p.buttons != kNone ? "drag "
                                     : "move ")
            << p.delta.x() << "," << p.delta.y() << ", ";
    }
    *os << "moved " << c.moved.x() << "," << c.moved.y();
}

class WindowDragTest : public ShownWindow, public ::testing::WithParamInterface<DragCase> {};

TEST_P(WindowDragTest, WindowFollowsALeftButtonDrag) {
    TitleStrip strip(&window_);
    // The strip covers the top 40 pixels of the 200-wide window.
    strip.setGeometry(0, 0, 200, 40);
    strip.show();
    // Fixed once before any event; every event is an offset from it. Once the window has moved,
    // the same global point maps to a new local one: after the window follows a drag of 30,20, the
    // release at grab + (30, 20) maps back to (20, 10) in the strip.
    const QPoint grab = strip.mapToGlobal(QPoint(20, 10));
    for (const Pointer& p : GetParam().gesture) {
        const QPoint global = grab + p.delta;
        Send(&strip, strip.mapFromGlobal(global), p.type, global, p.button, p.buttons);
    }
    // For Drag this is (130, 120).
    EXPECT_EQ(window_.pos(), kStart.topLeft() + GetParam().moved);
    // Size must not change, whatever the gesture did.
    EXPECT_EQ(window_.size(), kStart.size());
}

// Besides Drag and SeveralMoves, the rows expect no movement from a click, a move that stays on
// the press point, a hover or a right-button drag, and only the moves before the release to count.
INSTANTIATE_TEST_SUITE_P(
    Gestures, WindowDragTest,
    ::testing::Values(
        DragCase{.name = "Drag",
                 .gesture = {{kPress, {0, 0}, kLeft, kLeft},
                             {kMove, {30, 20}, kNone, kLeft},
                             {kRelease, {30, 20}, kLeft, kNone}},
                 .moved = {30, 20}},
        // The grab point stays under the pointer: the window does not add up the moves.
        DragCase{.name = "SeveralMoves",
                 .gesture = {{kPress, {0, 0}, kLeft, kLeft},
                             {kMove, {5, 0}, kNone, kLeft},
                             {kMove, {12, 3}, kNone, kLeft},
                             {kMove, {-40, 25}, kNone, kLeft},
                             {kRelease, {-40, 25}, kLeft, kNone}},
                 .moved = {-40, 25}},
        DragCase{.name = "Click",
                 .gesture = {{kPress, {0, 0}, kLeft, kLeft}, {kRelease, {0, 0}, kLeft, kNone}},
                 .moved = {}},
        DragCase{.name = "MoveWithoutLeavingThePressPoint",
                 .gesture = {{kPress, {0, 0}, kLeft, kLeft},
                             {kMove, {0, 0}, kNone, kLeft},
                             {kRelease, {0, 0}, kLeft, kNone}},
                 .moved = {}},
        DragCase{.name = "HoverWithoutButton",
                 .gesture = {{kMove, {30, 20}, kNone, kNone}},
                 .moved = {}},
        DragCase{.name = "MovesAfterTheRelease",
                 .gesture = {{kPress, {0, 0}, kLeft, kLeft},
                             {kMove, {10, 10}, kNone, kLeft},
                             {kRelease, {10, 10}, kLeft, kNone},
                             {kMove, {50, 50}, kNone, kNone}},
                 .moved = {10, 10}},
        DragCase{.name = "RightButton",
                 .gesture = {{kPress, {0, 0}, Qt::RightButton, Qt::RightButton},
                             {kMove, {30, 20}, kNone, Qt::RightButton},
                             {kRelease, {30, 20}, Qt::RightButton, kNone}},
                 .moved = {}}),
    [](const auto& row) { return std::string(row.param.name); });

// The drags above would pass for a platform move too; the by-hand move is what they test.
TEST_F(ShownWindow, OffscreenPlatformCannotMoveOrResizeItself) {
    // Both return false when the platform cannot do it, as the offscreen one cannot.
    EXPECT_FALSE(window_.windowHandle()->startSystemMove());
    EXPECT_FALSE(window_.windowHandle()->startSystemResize(Qt::RightEdge));
}

// --- Sizing frame ---

// Records the presses that reach the window's content.
class Content : public QWidget {
  public:
    using QWidget::QWidget;
    int presses = 0;

  protected:
    // Counts only presses that get past the frame, which tells the resizer's presses from the
    // content's.
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

class EdgeResizerTest : public ShownWindow {
  protected:
    void SetUp() override {
        ShownWindow::SetUp();
        // Content fills the whole window, so any press the resizer does not take lands on it.
        content_.setGeometry(window_.rect());
        content_.show();
    }

    // A press at `local`, a move by `delta` with the left button held, the release.
    void DragEdge(QPoint local, QPoint delta) {
        // Events go to the QWindow, the way platform input arrives, rather than to a widget.
        QWindow* handle = window_.windowHandle();
        const QPoint press = window_.mapToGlobal(local);
        Send(handle, local, kPress, press, kLeft, kLeft);
        const QPoint to = press + delta;
        // Local points come from the window's current pos(), since a left or top resize moves it.
        // Example for Left: press (1, 75) is global (101, 175), and with the delta (-20, 7) the
        // target is (81, 182). The move is sent at local (-19, 82), and once the window sits at
        // (80, 100) the release is at (1, 82).
        Send(handle, to - window_.pos(), kMove, to, kNone, kLeft);
        Send(handle, to - window_.pos(), kRelease, to, kLeft, kNone);
    }

    Content content_{&window_};
    // With a margin of 4 the tests expect x 0 to 3 on the left edge and 196 to 199 on the right
    // for a width of 200.
    EdgeResizer* resizer_ = new EdgeResizer(&window_, 4);  // owned by the window
};

// The rows probe each margin boundary of the 200 × 150 window: left for x < 4, right for x ≥ 196,
// top for y < 4, bottom for y ≥ 146. Corners combine two edges, and points outside the rect give
// no edge.
TEST_F(EdgeResizerTest, EdgesWithinTheMargin) {
    const struct {
        QPoint pos;
        Qt::Edges edges;
    } cases[] = {
        {{100, 75}, {}},
        {{0, 75}, Qt::LeftEdge},
        {{3, 75}, Qt::LeftEdge},
        {{4, 75}, {}},
        {{195, 75}, {}},
        {{196, 75}, Qt::RightEdge},
        {{199, 75}, Qt::RightEdge},
        {{100, 0}, Qt::TopEdge},
        {{100, 146}, Qt::BottomEdge},
        {{100, 145}, {}},
        {{0, 0}, Qt::LeftEdge | Qt::TopEdge},
        {{199, 0}, Qt::RightEdge | Qt::TopEdge},
        {{2, 148}, Qt::LeftEdge | Qt::BottomEdge},
        {{198, 149}, Qt::RightEdge | Qt::BottomEdge},
        {{200, 75}, {}},  // outside
        {{-1, 75}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resizer_->EdgesAt(c.pos), c.edges) << c.pos.x() << "," << c.pos.y();
    }
}

// Each hover on an edge is followed by one in the middle, so one case's shape cannot carry into
// the next. Top-left and bottom-right expect the forward diagonal, the other two corners the
// backward one.
TEST_F(EdgeResizerTest, HoverShowsTheResizeCursorOfTheEdge) {
    const struct {
        QPoint pos;
        Qt::CursorShape shape;
    } cases[] = {
        {{1, 75}, Qt::SizeHorCursor},    {{198, 75}, Qt::SizeHorCursor},
        {{100, 1}, Qt::SizeVerCursor},   {{100, 148}, Qt::SizeVerCursor},
        {{1, 1}, Qt::SizeFDiagCursor},   {{198, 148}, Qt::SizeFDiagCursor},
        {{198, 1}, Qt::SizeBDiagCursor}, {{1, 148}, Qt::SizeBDiagCursor},
    };
    QWindow* handle = window_.windowHandle();
    for (const auto& c : cases) {
        Send(handle, c.pos, kMove, window_.mapToGlobal(c.pos), kNone, kNone);
        EXPECT_EQ(window_.cursor().shape(), c.shape) << c.pos.x() << "," << c.pos.y();
        // Back inside, the window's cursor is its own again.
        Send(handle, {100, 75}, kMove, window_.mapToGlobal(QPoint(100, 75)), kNone, kNone);
        EXPECT_EQ(window_.cursor().shape(), Qt::ArrowCursor);
    }
}

TEST_F(EdgeResizerTest, WindowsOwnCursorComesBack) {
    // A cursor set on the window beforehand must come back, not the default arrow.
    window_.setCursor(Qt::CrossCursor);
    QWindow* handle = window_.windowHandle();
    Send(handle, {1, 75}, kMove, window_.mapToGlobal(QPoint(1, 75)), kNone, kNone);
    EXPECT_EQ(window_.cursor().shape(), Qt::SizeHorCursor);
    Send(handle, {100, 75}, kMove, window_.mapToGlobal(QPoint(100, 75)), kNone, kNone);
    EXPECT_EQ(window_.cursor().shape(), Qt::CrossCursor);
}

struct ResizeCase {
    const char* name;
    QPoint press;  // in the window
    QPoint delta;
    QRect geometry;  // afterwards
};

// Prints a case as the press, the drag and the geometry after it.
void PrintTo(const ResizeCase& c, std::ostream* os) {
    // Prints, for example, "press 198,75, drag 30,10: 100,100 230x150".
    const QRect& g = c.geometry;
    *os << "press " << c.press.x() << "," << c.press.y() << ", drag " << c.delta.x() << ","
        << c.delta.y() << ": " << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();
}

class EdgeResizeByHandTest : public EdgeResizerTest,
                             public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(EdgeResizeByHandTest, EdgeFollowsThePointer) {
    // Set before the drag, so the PastMinimum rows hit it.
    window_.setMinimumSize(120, 100);
    DragEdge(GetParam().press, GetParam().delta);
    EXPECT_EQ(window_.geometry(), GetParam().geometry);
    EXPECT_EQ(content_.presses, 0);  // the press belonged to the frame
}

// The window starts at (100, 100), 200 × 150, and may not shrink below 120 × 100.
const ResizeCase kResizes[] = {
    {.name = "Right", .press = {198, 75}, .delta = {30, 10}, .geometry = {100, 100, 230, 150}},
    {.name = "Bottom", .press = {100, 148}, .delta = {5, 20}, .geometry = {100, 100, 200, 170}},
    {.name = "Left", .press = {1, 75}, .delta = {-20, 7}, .geometry = {80, 100, 220, 150}},
    {.name = "Top", .press = {100, 2}, .delta = {0, 30}, .geometry = {100, 130, 200, 120}},
    {.name = "TopLeft", .press = {1, 1}, .delta = {15, 25}, .geometry = {115, 125, 185, 125}},
    {.name = "BottomRight",
     .press = {199, 149},
     .delta = {-10, 40},
     .geometry = {100, 100, 190, 190}},
    {.name = "TopRight", .press = {198, 1}, .delta = {20, -10}, .geometry = {100, 90, 220, 160}},
    // Below the minimum the opposite edge stays where it is.
    {.name = "LeftPastMinimum",
     .press = {1, 75},
     .delta = {150, 0},
     .geometry = {180, 100, 120, 150}},
    {.name = "TopPastMinimum",
     .press = {100, 1},
     .delta = {0, 90},
     .geometry = {100, 150, 200, 100}},
    {.name = "RightPastMinimum",
     .press = {198, 75},
     .delta = {-150, 0},
     .geometry = {100, 100, 120, 150}},
};

// Worked rows: TopLeft moves by 15, 25 to (115, 125) and shrinks to 185 × 125. LeftPastMinimum
// would leave a width of 50, so it is held at 120 with the right edge kept at 300, giving x 180.
// TopPastMinimum keeps the bottom at 250 with height 100, giving y 150. RightPastMinimum keeps x
// and stops at width 120.
INSTANTIATE_TEST_SUITE_P(Edges, EdgeResizeByHandTest, ::testing::ValuesIn(kResizes),
                         [](const auto& row) { return std::string(row.param.name); });

// A press away from the margin must reach the content, and the drag after it must leave the
// geometry alone.
TEST_F(EdgeResizerTest, PressInsideReachesTheContentAndResizesNothing) {
    DragEdge({100, 75}, {30, 20});
    EXPECT_EQ(window_.geometry(), kStart);
    EXPECT_EQ(content_.presses, 1);
}

// Only the left button resizes; a right-button drag on the right margin leaves the geometry alone.
TEST_F(EdgeResizerTest, RightButtonOnTheEdgeResizesNothing) {
    QWindow* handle = window_.windowHandle();
    const QPoint press = window_.mapToGlobal(QPoint(198, 75));
    Send(handle, {198, 75}, kPress, press, Qt::RightButton, Qt::RightButton);
    Send(handle, {228, 75}, kMove, press + QPoint(30, 0), kNone, Qt::RightButton);
    Send(handle, {228, 75}, kRelease, press + QPoint(30, 0), Qt::RightButton, kNone);
    EXPECT_EQ(window_.geometry(), kStart);
}

}  // namespace
}  // namespace shell
