#include "editor/transforms.h"

#include <QDrag>
#include <QDropEvent>
#include <QMimeData>

#include "support/grid.h"
#include "window_fixture.h"

namespace {

using editor::ColorValue;
using editor::RGB;
using testing_support::Grid;

constexpr ColorValue kWhite = RGB(255, 255, 255);
constexpr ColorValue kRed = RGB(255, 0, 0);
constexpr ColorValue kBlue = RGB(0, 0, 255);
const std::map<ColorValue, char> kLegend{{kWhite, '.'}, {kRed, 'R'}, {kBlue, 'B'}};

class TransformsTest : public WindowTest {
  protected:
    // A left press and release inside an image button: its Click.
    static void Click(QWidget* button) {
        const QPointF centre(button->width() / 2.0, button->height() / 2.0);
        Press(button, centre);
        Release(button, centre);
    }
    // Where the one red pixel of the canvas is, or (-1, -1).
    QPoint RedPixel() const {
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (Pixel(x, y) == kRed) return {x, y};
        return {-1, -1};
    }
    // Closes the window as Esc does; true when it closed without asking anything.
    bool ClosesWithoutAsking() {
        Key(Qt::Key_Escape);
        return !w->isVisible() && ui.Calls(shell::FakeUi::Kind::Question).empty();
    }
};

TEST_F(TransformsTest, ArrowKeysMoveTheImageOnePixelWithAnyModifiers) {
    struct Row {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QPoint to;
    };
    const std::vector<Row> rows{
        {Qt::Key_Left, Qt::NoModifier, {9, 10}},
        {Qt::Key_Up, Qt::NoModifier, {10, 9}},
        {Qt::Key_Right, Qt::NoModifier, {11, 10}},
        {Qt::Key_Down, Qt::NoModifier, {10, 11}},
        {Qt::Key_Left, Qt::ShiftModifier, {9, 10}},
        {Qt::Key_Up, Qt::ControlModifier, {10, 9}},
        {Qt::Key_Right, Qt::AltModifier, {11, 10}},
        {Qt::Key_Down, Qt::ShiftModifier | Qt::ControlModifier, {10, 11}},
    };
    for (const auto& r : rows) {
        w->ed.picTarget.Cls();
        w->ed.picTarget.PSet(10, 10, kRed);
        const int undo = w->ed.UndoCount;
        Key(r.key, r.mods);
        EXPECT_EQ(RedPixel(), r.to) << r.key << " " << int(r.mods);
        EXPECT_EQ(w->ed.UndoCount, undo + 1) << r.key;
        // The edit view shows the moved image.
        EXPECT_EQ(w->ed.picEdit.Point(12 * r.to.x() + 6, 12 * r.to.y() + 6), kRed) << r.key;
        EXPECT_EQ(w->ed.picEdit.Point(12 * 10 + 6, 12 * 10 + 6), kWhite) << r.key;
    }
    EXPECT_FALSE(w->Modified);
}

TEST_F(TransformsTest, FourRightThenFourLeftLoseTheEdgeColumns) {
    for (int y = 0; y < 32; ++y) {
        w->ed.picTarget.PSet(0, y, kBlue);
        w->ed.picTarget.PSet(30, y, kRed);
        w->ed.picTarget.PSet(31, y, kRed);
    }
    for (int i = 0; i < 4; ++i) Key(Qt::Key_Right);
    for (int i = 0; i < 4; ++i) Key(Qt::Key_Left);
    // The blue left column comes back (the columns freed on the way right took its colour); the
    // red columns went over the right edge and the right end refilled in white.
    const std::vector<std::string> want(32, "B" + std::string(31, '.'));
    EXPECT_EQ(Grid(w->ed.picTarget, kLegend), want);
    EXPECT_EQ(w->ed.UndoCount, 8);
}

TEST_F(TransformsTest, ShiftUpWithARedBottomLeftPixelTurnsTheBottomRowRed) {
    w->ed.picTarget.PSet(0, 31, kRed);
    Key(Qt::Key_Up);
    // The pixel itself moved up one row; the freed bottom row took its colour.
    std::vector<std::string> want(30, std::string(32, '.'));
    want.push_back("R" + std::string(31, '.'));
    want.push_back(std::string(32, 'R'));
    EXPECT_EQ(Grid(w->ed.picTarget, kLegend), want);
}

TEST_F(TransformsTest, EnlargeAndShrinkButtonsTakeOneSnapshotEach) {
    for (QWidget* button : {static_cast<QWidget*>(w->imgBig), static_cast<QWidget*>(w->imgSmall)}) {
        w->ed.picTarget.Cls();
        w->ed.picTarget.Line(5, 5, 26, 26, kBlue, editor::Surface::Box::Filled);
        const QImage before = w->ed.picTarget.Image();
        const int undo = w->ed.UndoCount;
        Click(button);
        EXPECT_EQ(w->ed.UndoCount, undo + 1);
        EXPECT_NE(w->ed.picTarget.Image(), before);
        // The edit view was repainted from the new canvas.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                ASSERT_EQ(w->ed.picEdit.Point(12 * x + 6, 12 * y + 6), Pixel(x, y));
        Key(Qt::Key_Backspace);
        EXPECT_EQ(w->ed.picTarget.Image(), before);
    }
    EXPECT_FALSE(w->Modified);
}

TEST_F(TransformsTest, ShrinkLeavesARingOfThePreviousResultsEdge) {
    // A blue picture with a red frame, enlarged: its edge is now the frame's inner neighbours.
    w->ed.picTarget.SetBackColor(kBlue);
    w->ed.picTarget.Line(1, 1, 30, 30, kRed, editor::Surface::Box::Outline);
    Click(w->imgBig);
    EXPECT_EQ(Grid(w->ed.picTarget, kLegend, 0, 0, 32, 1),
              std::vector<std::string>{std::string(32, 'R')});
    // An all-white picture, shrunk: the ring is not white but the red edge of the enlargement.
    w->ed.picTarget.SetBackColor(kWhite);
    Click(w->imgSmall);
    std::vector<std::string> want(32, "R" + std::string(30, '.') + "R");
    want.front() = want.back() = std::string(32, 'R');
    EXPECT_EQ(Grid(w->ed.picTarget, kLegend), want);
}

TEST_F(TransformsTest, FirstShrinkLeavesAWhiteRing) {
    w->ed.picTarget.SetBackColor(kBlue);
    Click(w->imgSmall);
    std::vector<std::string> want(32, "." + std::string(30, 'B') + ".");
    want.front() = want.back() = std::string(32, '.');
    EXPECT_EQ(Grid(w->ed.picTarget, kLegend), want);
}

TEST_F(TransformsTest, ClosingAfterOnlyTransformsAsksNothing) {
    w->ed.picTarget.PSet(3, 3, kRed);
    Key(Qt::Key_Left);
    Key(Qt::Key_Down);
    Click(w->imgBig);
    Click(w->imgSmall);
    EXPECT_EQ(w->ed.UndoCount, 4);
    EXPECT_FALSE(w->Modified);
    EXPECT_TRUE(ClosesWithoutAsking());
}

// The canvas drag. QDrag::exec runs the platform's drag; the offscreen platform ends it at once
// without a drop, so the start and the drop are driven separately: the move starts the drag and
// leaves the QDrag behind (Qt deletes it later), and the drop is a real drop event carrying the
// data that drag carried.
class CanvasDragTest : public TransformsTest {
  protected:
    // Starts a drag with a left-button move over canvas position (x, y); the drag it made.
    QDrag* StartDrag(QPointF at, Qt::MouseButtons held = Qt::LeftButton) {
        Move(w->picTarget, at, held);
        QDrag* newest = nullptr;
        for (QDrag* d : w->picTarget->findChildren<QDrag*>()) newest = d;
        return newest;
    }
    // A drop on `target` at `pos` (its own coordinates); whether it was accepted.
    static bool Drop(QWidget* target, QPointF pos, const QMimeData* data,
                     Qt::DropActions offered = Qt::MoveAction) {
        QDragEnterEvent enter(pos.toPoint(), offered, data, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent drop(pos, offered, data, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        return enter.isAccepted() && drop.isAccepted();
    }
    // The data a real canvas drag carries, from a drag started at (x, y).
    std::unique_ptr<QMimeData> CanvasData(QPointF at) {
        QDrag* drag = StartDrag(at);
        auto copy = std::make_unique<QMimeData>();
        if (drag && drag->mimeData()) {
            for (const QString& f : drag->mimeData()->formats())
                copy->setData(f, drag->mimeData()->data(f));
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return copy;
    }
};

TEST_F(CanvasDragTest, OnlyALeftButtonMoveStartsADragAndRecordsThePixelUnderIt) {
    struct Row {
        Qt::MouseButtons held;
        QPointF at;
        bool starts;
        int dragX, dragY;
    };
    const std::vector<Row> rows{
        {.held = Qt::LeftButton, .at = {7, 20}, .starts = true, .dragX = 7, .dragY = 20},
        // Anywhere inside a pixel is that pixel.
        {.held = Qt::LeftButton, .at = {12.5, 3.5}, .starts = true, .dragX = 12, .dragY = 3},
        {.held = Qt::LeftButton, .at = {30.6, 0.4}, .starts = true, .dragX = 30, .dragY = 0},
        {.held = Qt::LeftButton, .at = {31.9, 31.9}, .starts = true, .dragX = 31, .dragY = 31},
        {.held = Qt::RightButton, .at = {5, 5}, .starts = false, .dragX = 30, .dragY = 30},
        {.held = Qt::MiddleButton, .at = {5, 5}, .starts = false, .dragX = 30, .dragY = 30},
        {.held = Qt::LeftButton | Qt::RightButton,
         .at = {5, 5},
         .starts = false,
         .dragX = 30,
         .dragY = 30},
        {.held = Qt::NoButton, .at = {5, 5}, .starts = false, .dragX = 30, .dragY = 30},
    };
    for (const auto& r : rows) {
        w->DragX = w->DragY = 30;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QDrag* drag = StartDrag(r.at, r.held);
        EXPECT_EQ(drag != nullptr, r.starts)
            << int(r.held) << " at " << r.at.x() << "," << r.at.y();
        EXPECT_EQ(w->DragX, r.dragX) << int(r.held) << " at " << r.at.x();
        EXPECT_EQ(w->DragY, r.dragY) << int(r.held) << " at " << r.at.y();
        if (drag) {
            // The arrow picture at the pointer, with data only this window's canvas takes.
            EXPECT_FALSE(drag->pixmap().isNull());
            EXPECT_EQ(drag->pixmap().deviceIndependentSize().toSize(), QSize(32, 32));
            EXPECT_EQ(drag->hotSpot(), QPoint(16, 16));
            ASSERT_NE(drag->mimeData(), nullptr);
            EXPECT_FALSE(drag->mimeData()->hasUrls());
            EXPECT_FALSE(drag->mimeData()->formats().isEmpty());
        }
    }
    EXPECT_EQ(w->ed.UndoCount, 0) << "starting a drag changes nothing";
}

TEST_F(CanvasDragTest, ADropOnTheCanvasShiftsByTheDragDirection) {
    struct Row {
        QPointF from, to;
        QPoint redTo;  // where the red pixel at (10, 10) goes
    };
    const std::vector<Row> rows{
        {.from = {10, 10}, .to = {10, 10}, .redTo = {9, 10}},      // on the start pixel: left
        {.from = {10, 10}, .to = {10.9, 10.9}, .redTo = {9, 10}},  // anywhere on it
        {.from = {10.9, 10.9}, .to = {10, 10}, .redTo = {9, 10}},
        {.from = {10, 10}, .to = {11, 10}, .redTo = {11, 10}},  // the next pixel right
        {.from = {10, 10}, .to = {25, 12}, .redTo = {11, 10}},
        {.from = {10, 10}, .to = {2, 11}, .redTo = {9, 10}},
        {.from = {10, 10}, .to = {12, 25}, .redTo = {10, 11}},
        {.from = {10, 10}, .to = {11, 0}, .redTo = {10, 9}},
        {.from = {10, 10}, .to = {14, 14}, .redTo = {11, 10}},  // a tie is horizontal
        {.from = {20, 5}, .to = {31, 31}, .redTo = {10, 11}},
    };
    for (const auto& r : rows) {
        w->ed.picTarget.Cls();
        w->ed.picTarget.PSet(10, 10, kRed);
        const auto data = CanvasData(r.from);
        const int undo = w->ed.UndoCount;
        EXPECT_TRUE(Drop(w->picTarget, r.to, data.get()));
        EXPECT_EQ(RedPixel(), r.redTo)
            << "from " << r.from.x() << "," << r.from.y() << " to " << r.to.x() << "," << r.to.y();
        EXPECT_EQ(w->ed.UndoCount, undo + 1);
    }
    EXPECT_FALSE(w->Modified);
}

TEST_F(CanvasDragTest, TheDropHandlerUsesTheRecordedStartPixel) {
    w->ed.picTarget.PSet(10, 10, kRed);
    w->DragX = 20;
    w->DragY = 20;
    w->picTarget_DragDrop(20, 5);  // up
    EXPECT_EQ(RedPixel(), QPoint(10, 9));
    w->picTarget_DragDrop(20, 20);  // the start pixel: left
    EXPECT_EQ(RedPixel(), QPoint(9, 9));
}

TEST_F(CanvasDragTest, OtherDataOrADropElsewhereDoesNothing) {
    w->ed.picTarget.PSet(10, 10, kRed);
    const auto canvas = CanvasData({10, 10});
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(dir.filePath(QStringLiteral("a.ico")))});
    // Our type, but from a drag of another copy of the program.
    QMimeData foreign;
    for (const QString& f : canvas->formats()) foreign.setData(f, "0");

    EXPECT_FALSE(Drop(w->picTarget, {20, 10}, &text));
    EXPECT_FALSE(Drop(w->picTarget, {20, 10}, &files, Qt::CopyAction));
    EXPECT_FALSE(Drop(w->picTarget, {20, 10}, &foreign));
    // Off the canvas: on the edit view and on the window itself.
    EXPECT_FALSE(Drop(w->picEdit, {200, 200}, canvas.get()));
    EXPECT_FALSE(Drop(w.get(), {5, 200}, canvas.get()));
    EXPECT_EQ(w->ed.UndoCount, 0);
    EXPECT_EQ(RedPixel(), QPoint(10, 10));
    // The same data does shift when dropped on the canvas.
    EXPECT_TRUE(Drop(w->picTarget, {20, 10}, canvas.get()));
    EXPECT_EQ(RedPixel(), QPoint(11, 10));
}

}  // namespace
