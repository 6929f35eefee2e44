// What the user sees: after every operation the window, as it was last painted, shows the
// document on the actual-size canvas and in every cell of the edit view. The window is read
// back from the platform's window store, so a change that nobody asked to be shown fails here
// even though the surfaces hold the right pixels.
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QScreen>
#include <QUrl>
#include <functional>

#include "window_fixture.h"

namespace {

using editor::ColorValue;
using editor::RGB;

constexpr ColorValue kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 160, 0);

// The window as painted: what its backing store holds once pending events have run. The
// repaints the program asks for are posted events, and a repaint may post the next step.
QImage Painted(QWidget* window) {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    return window->screen()
        ->grabWindow(window->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// A surface shown on its own: each kind of change shows at the next repaint, unrefreshed.
TEST(SurfaceView, ShowsEveryChangeOfItsSurfaceWithoutARefresh) {
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(qRgb(0, 0, 255));
    const std::vector<std::pair<const char*, std::function<void(editor::Surface&)>>> changes{
        {"PSet", [](editor::Surface& s) { s.PSet(3, 4, kRed); }},
        {"Line BF",
         [](editor::Surface& s) { s.Line(2, 2, 9, 5, kBlue, editor::Surface::Box::Filled); }},
        {"Circle", [](editor::Surface& s) { s.Circle(8, 8, 5, kGreen); }},
        {"SetPicture", [picture](editor::Surface& s) { s.SetPicture(picture); }},
        {"Cls", [](editor::Surface& s) { s.Cls(); }},
        {"SetBackColor", [](editor::Surface& s) { s.SetBackColor(kGreen); }},
        {"PaintPicture", [picture](editor::Surface& s) { s.PaintPicture(picture, 6, 6, 8, 3); }},
        {"FloodFill",
         [](editor::Surface& s) {
             s.SetFillColor(kRed);
             s.FloodFill(0, 0, ColorValue(s.Point(0, 0)));
         }},
    };
    editor::Surface surface(16, 16);
    app::SurfaceView view(surface, 1);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    for (const auto& [name, change] : changes) {
        surface.Line(0, 0, 15, 15, RGB(255, 255, 255), editor::Surface::Box::Filled);
        surface.PSet(15, 0, RGB(0, 0, 0));
        change(surface);
        const QImage shot = Painted(&view);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(editor::FromQRgb(shot.pixel(x + 1, y + 1)),
                          ColorValue(surface.Point(x, y)))
                    << name << " at " << x << "," << y;
    }
}

class ScreenTest : public WindowTest {
  public:
    // Compares the painted window with the document: every canvas pixel, and (unless a preview
    // is on the view) the middle of every edit-view cell. Wherever a preview may be, the view
    // must still show exactly the view's own retained image. Returns the differences, at most a
    // few, so that a failure reads well.
    std::vector<std::string> Mismatches(bool previewOnView) const {
        const QImage shot = Painted(w.get());
        std::vector<std::string> found;
        auto differ = [&](const std::string& where, int x, int y, ColorValue want) {
            const ColorValue got = editor::FromQRgb(shot.pixel(x, y));
            if (got != want && found.size() < 6)
                found.push_back(where + ": shown " + Hex(got) + ", document " + Hex(want));
        };
        const QPoint canvas = w->picTarget->mapTo(w.get(), QPoint(0, 0));
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                differ("canvas " + At(x, y), canvas.x() + x, canvas.y() + y,
                       ColorValue(Pixel(x, y)));
        const int b = w->picEdit->border();
        const QPoint view = w->picEdit->mapTo(w.get(), QPoint(b, b));
        if (previewOnView) {
            const QImage& kept = w->ed.picEdit.Pixels();
            for (int y = 0; y < kept.height(); ++y)
                for (int x = 0; x < kept.width(); ++x)
                    differ("view pixel " + At(x, y), view.x() + x, view.y() + y,
                           editor::FromQRgb(kept.pixel(x, y)));
        } else {
            for (int r = 0; r < 32; ++r)
                for (int c = 0; c < 32; ++c)
                    differ("view cell " + At(c, r), view.x() + 12 * c + 6, view.y() + 12 * r + 6,
                           ColorValue(Pixel(c, r)));
        }
        return found;
    }

    // Not "(" + std::string: GCC 12 at -O3 takes that for an overlapping copy (-Wrestrict).
    static std::string At(int x, int y) {
        return QStringLiteral("(%1,%2)").arg(x).arg(y).toStdString();
    }
    static std::string Hex(ColorValue c) {
        char text[16];
        std::snprintf(text, sizeof text, "%06x", unsigned(c));
        return text;
    }

    app::FrmMainProbe& Window() { return *w; }
    using WindowTest::UndoButton;
    void PressCell(int c, int r) { Press(w->picEdit, CellCentre(c, r)); }
    void MoveCell(int c, int r) { Move(w->picEdit, CellCentre(c, r)); }
    void ReleaseCell(int c, int r) { Release(w->picEdit, CellCentre(c, r)); }
    void TypeKey(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { Key(key, mods); }
    void Script(const QString& openPath) { ui.files = {openPath}; }

    void ChooseTool(int toolNo) {
        Press(w->imgTool[toolNo - 1], QPointF(16, 16));
        Release(w->imgTool[toolNo - 1], QPointF(16, 16));
    }
    static void Click(QWidget* button) {
        const QPointF centre(button->width() / 2.0, button->height() / 2.0);
        Press(button, centre);
        Release(button, centre);
    }
    // A canvas drag from one canvas pixel, dropped on another: the move starts the drag (the
    // offscreen platform ends QDrag::exec at once), the drop carries the data it carried.
    void CanvasDrag(QPointF from, QPointF to) {
        Move(w->picTarget, from);
        QDrag* drag = nullptr;
        for (QDrag* d : w->picTarget->findChildren<QDrag*>()) drag = d;
        ASSERT_NE(drag, nullptr);
        QMimeData data;
        for (const QString& f : drag->mimeData()->formats())
            data.setData(f, drag->mimeData()->data(f));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QDragEnterEvent enter(to.toPoint(), Qt::MoveAction, &data, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w->picTarget, &enter);
        QDropEvent drop(to, Qt::MoveAction, &data, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w->picTarget, &drop);
    }
    void DropFile(const QString& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at(100, 100);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w->picEdit, &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w->picEdit, &drop);
    }
    // Some drawing for the operations that move or undo: a red stroke and a blue cell, shown.
    void Draw() {
        w->picLeft->SetBackColor(kRed);
        Stroke({{3, 3}, {4, 3}, {5, 4}, {5, 5}});
        w->picLeft->SetBackColor(kBlue);
        Stroke({{0, 0}});
        Stroke({{31, 31}});
        w->picLeft->SetBackColor(RGB(0, 0, 0));
    }
    // A picture with a coloured quarter, written beside the settings file.
    QString PicturePath() const { return dir.filePath(QStringLiteral("quarter.bmp")); }
    void WritePicture() const {
        QImage picture(32, 32, QImage::Format_RGB32);
        picture.fill(qRgb(255, 255, 255));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) picture.setPixel(x, y, editor::ToQRgb(kGreen));
        picture.setPixel(20, 25, editor::ToQRgb(kRed));
        ASSERT_TRUE(picture.save(PicturePath(), "BMP"));
    }
};

// One user action, then what the window shows is compared with the document.
struct Step {
    std::string name;
    std::function<void(ScreenTest&)> act;
    bool previewOnView = false;  // a rubber band is on the view until the release
};

struct Scenario {
    std::string name;
    std::vector<Step> steps;
    bool loadAtStart = false;  // the picture is given on the command line
};

void PrintTo(const Scenario& s, std::ostream* os) {
    *os << s.name;
}

// Press, drag and release of one tool from cell (2, 3) through (6, 4) to (9, 8).
Scenario ToolScenario(int tool, const std::string& name, bool preview) {
    return {name,
            {{"choose", [tool](ScreenTest& t) { t.ChooseTool(tool); }},
             {"press", [](ScreenTest& t) { t.PressCell(2, 3); }},
             {"drag", [](ScreenTest& t) { t.MoveCell(6, 4); }, preview},
             {"drag further", [](ScreenTest& t) { t.MoveCell(9, 8); }, preview},
             {"release", [](ScreenTest& t) { t.ReleaseCell(9, 8); }}}};
}

class ScreenTableTest : public ScreenTest, public ::testing::WithParamInterface<Scenario> {
  protected:
    void SetUp() override {
        WritePicture();
        if (GetParam().loadAtStart) commandLine = PicturePath();
        ScreenTest::SetUp();
    }
};

TEST_P(ScreenTableTest, TheWindowShowsTheDocumentAfterEveryStep) {
    EXPECT_EQ(Mismatches(false), std::vector<std::string>{}) << "at start";
    for (const Step& step : GetParam().steps) {
        step.act(*this);
        EXPECT_EQ(Mismatches(step.previewOnView), std::vector<std::string>{}) << step.name;
    }
}

std::vector<Scenario> Scenarios() {
    const Step draw{"draw", [](ScreenTest& t) { t.Draw(); }};
    // Every tool of the table, named by its picture, as its gesture uses it: a fill over some
    // drawing, the others dragged, a shape with its preview on the view.
    std::vector<Scenario> all;
    for (std::size_t i = 0; i < editor::kTools.size(); ++i) {
        const int tool = editor::ToolNoOf(i);
        const std::string name = editor::kTools[i].picture;
        switch (editor::kTools[i].gesture) {
            case editor::Gesture::Paint:
                all.push_back(ToolScenario(tool, name, false));
                break;
            case editor::Gesture::Shape:
                all.push_back(ToolScenario(tool, name, true));
                break;
            case editor::Gesture::Fill:
                all.push_back({name,
                               {draw,
                                {"choose", [tool](ScreenTest& t) { t.ChooseTool(tool); }},
                                {"press", [](ScreenTest& t) { t.PressCell(10, 10); }},
                                {"release", [](ScreenTest& t) { t.ReleaseCell(10, 10); }}}});
                break;
        }
    }
    all.push_back(
        {"UndoButton", {draw, {"undo", [](ScreenTest& t) { ScreenTest::Click(t.UndoButton()); }}}});
    all.push_back({"UndoCtrlZ", {draw, {"undo", [](ScreenTest& t) {
                                            t.TypeKey(Qt::Key_Z, Qt::ControlModifier);
                                        }}}});
    all.push_back({"UndoBackspace",
                   {draw,
                    {"undo", [](ScreenTest& t) { t.TypeKey(Qt::Key_Backspace); }},
                    {"undo again", [](ScreenTest& t) { t.TypeKey(Qt::Key_Backspace); }}}});
    all.push_back({"UndoAfterALine",
                   {{"choose", [](ScreenTest& t) { t.ChooseTool(4); }},
                    {"press", [](ScreenTest& t) { t.PressCell(1, 1); }},
                    {"drag", [](ScreenTest& t) { t.MoveCell(20, 9); }, true},
                    {"release", [](ScreenTest& t) { t.ReleaseCell(20, 9); }},
                    {"undo", [](ScreenTest& t) { t.TypeKey(Qt::Key_Backspace); }}}});
    const std::vector<std::pair<const char*, Qt::Key>> keys{{"ShiftUpByKey", Qt::Key_Up},
                                                            {"ShiftDownByKey", Qt::Key_Down},
                                                            {"ShiftRightByKey", Qt::Key_Right},
                                                            {"ShiftLeftByKey", Qt::Key_Left}};
    // Captured by copy under a new name: clang before 16 cannot capture a structured binding.
    for (const auto& [name, key] : keys)
        all.push_back({name, {draw, {"shift", [k = key](ScreenTest& t) { t.TypeKey(k); }}}});
    const std::vector<std::pair<const char*, QPointF>> drops{{"ShiftUpByCanvasDrag", {16, 4}},
                                                             {"ShiftDownByCanvasDrag", {16, 28}},
                                                             {"ShiftRightByCanvasDrag", {28, 16}},
                                                             {"ShiftLeftByCanvasDrag", {4, 16}}};
    for (const auto& [name, to] : drops)
        all.push_back({name, {draw, {"drag", [at = to](ScreenTest& t) {
                                         t.CanvasDrag(QPointF(16, 16), at);
                                     }}}});
    all.push_back({"Enlarge", {draw, {"enlarge", [](ScreenTest& t) {
                                          ScreenTest::Click(t.Window().imgBig);
                                      }}}});
    all.push_back({"Shrink", {draw, {"shrink", [](ScreenTest& t) {
                                         ScreenTest::Click(t.Window().imgSmall);
                                     }}}});
    all.push_back({.name = "LoadByCommandLine", .steps = {draw}, .loadAtStart = true});
    all.push_back(
        {"LoadByDrop", {draw, {"drop", [](ScreenTest& t) { t.DropFile(t.PicturePath()); }}}});
    all.push_back({"LoadByOpen", {draw, {"open", [](ScreenTest& t) {
                                             t.Script(t.PicturePath());
                                             ScreenTest::Click(t.Window().Label3);
                                         }}}});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Operations, ScreenTableTest, ::testing::ValuesIn(Scenarios()),
                         [](const auto& row) { return row.param.name; });

}  // namespace
