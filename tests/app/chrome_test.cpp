#include "app/chrome.h"

#include <QImage>

#include "app/layout.h"
#include "app/titlestrip.h"
#include "window_fixture.h"

namespace {

using editor::RGB;

class ChromeTest : public WindowTest {
  protected:
    void Click(QWidget* target, QPointF pos) {
        Press(target, pos);
        Release(target, pos);
    }
    static QString Shown(const QLabel* button) { return app::ShownPicture(button); }
    // A point of the title strip with no button on it, between the save and close buttons, as
    // the layout gives it (the tool buttons before them are as many as the tools).
    QPointF FreeOnStrip() const { return app::layout::FreeStripPoint(w->width()); }
};

// Each control's rectangle in window coordinates.
QRect InWindow(const QWidget* c, const QWidget* window) {
    return QRect(c->mapTo(window, QPoint(0, 0)), c->size());
}

TEST_F(ChromeTest, AtTheFirstRunSizeEveryControlIsWholeAndNoneCoversAnother) {
    ASSERT_EQ(w->size(), app::layout::LeastSize());
    // Inside the 2-pixel frame line.
    const QRect inner = w->rect().adjusted(2, 2, -2, -2);
    const QRect edit = InWindow(w->picEdit, w.get());
    const QRect target = InWindow(w->picTarget, w.get());
    const QRect sheet = InWindow(w->PicSheet, w.get());
    EXPECT_TRUE(inner.contains(edit)) << "edit view";
    EXPECT_TRUE(inner.contains(target)) << "canvas";
    EXPECT_TRUE(inner.contains(sheet)) << "bottom panel";
    EXPECT_FALSE(sheet.intersects(edit)) << "the bottom panel covers the edit view";
    EXPECT_FALSE(edit.intersects(target));

    // Controls inside the panels are not cut off by their parents.
    const QWidget* inPanels[] = {w->Picture1, w->picLeft, w->picRight, w->picTranspare,
                                 w->Label3,   w->imgBig,  w->imgSmall};
    for (const QWidget* c : inPanels) {
        EXPECT_TRUE(c->parentWidget()->rect().contains(c->geometry()))
            << c->metaObject()->className();
    }
    // The title strip's buttons, Image1 and Image2 included, fit the strip side by side.
    std::vector<const QWidget*> titleButtons(w->imgTool.begin(), w->imgTool.end());
    titleButtons.push_back(w->Image1);
    titleButtons.push_back(w->Image2);
    for (std::size_t i = 0; i < titleButtons.size(); ++i) {
        EXPECT_TRUE(w->picTitle->rect().contains(titleButtons[i]->geometry())) << i;
        for (std::size_t j = i + 1; j < titleButtons.size(); ++j)
            EXPECT_FALSE(titleButtons[i]->geometry().intersects(titleButtons[j]->geometry()))
                << i << " overlaps " << j;
    }
}

TEST_F(ChromeTest, Image1SitsJustRightOfTheUndoButtonAtTheSameHeight) {
    const QRect undo = UndoButton()->geometry();
    const QRect save = w->Image1->geometry();
    EXPECT_GT(save.left(), undo.right());
    EXPECT_LE(save.left() - undo.right(), 4);
    EXPECT_EQ(save.top(), undo.top());
    // Clicking the Undo button reaches it and not the save button.
    EXPECT_EQ(w->picTitle->childAt(undo.center()), UndoButton());
}

TEST_F(ChromeTest, TheLayoutFollowsTheWindowSize) {
    constexpr app::layout::Row edit = app::layout::PixelRow("picEdit");
    w->resize(600, 560);
    EXPECT_EQ(w->picTitle->geometry(), QRect(0, 0, 600, 40));
    EXPECT_EQ(w->picEdit->geometry(), QRect(edit.x, edit.y, 386, 386));
    EXPECT_EQ(w->picTarget->geometry(), QRect(426, 64, 32, 32));
    EXPECT_EQ(w->Image2->pos(), QPoint(600 - 34, 0));
    EXPECT_EQ(w->PicSheet->geometry(), QRect(4, 560 - 56 - 4, 600 - 8, 56));
    ASSERT_EQ(w->imgTool.size(), editor::kTools.size() + 1);
    for (int i = 0; i < int(w->imgTool.size()); ++i)
        EXPECT_EQ(w->imgTool[std::size_t(i)]->geometry(), QRect(8 + 32 * i, 4, 32, 32));
}

// The strip's free point, which the smoke tests drag the window by, is on the strip itself at the
// least size and wider, not on a button.
TEST_F(ChromeTest, TheLayoutsFreeStripPointIsOnNoButton) {
    for (const int width : {app::layout::LeastSize().width(), 600, 1200}) {
        w->resize(width, w->height());
        const QPoint free = app::layout::FreeStripPoint(width);
        EXPECT_EQ(w->picTitle->childAt(free), nullptr) << width;
        EXPECT_TRUE(w->picTitle->rect().contains(free)) << width;
    }
}

// The least width follows from the tool count: the design width while the buttons leave a
// free strip of at least kLeastFreeStrip, and wider as tools are added, so a new tool never
// pushes the menu button under the close button or leaves no strip to drag the window by.
TEST(LeastSize, LeavesAFreeStripWhateverTheToolCount) {
    namespace layout = app::layout;
    EXPECT_EQ(layout::LeastSize(),
              QSize(layout::PixelRow("frmMain").w, layout::PixelRow("frmMain").h))
        << "the table's tools fit the design width";
    int previous = 0;
    for (int buttons = 1; buttons <= 40; ++buttons) {
        const QSize least = layout::LeastSize(buttons);
        const int free = layout::CloseButtonRect(least.width()).left() -
                         (layout::MenuButtonRect(buttons).right() + 1);
        EXPECT_GE(free, layout::kLeastFreeStrip) << buttons << " buttons";
        EXPECT_GE(least.width(), layout::PixelRow("frmMain").w) << buttons << " buttons";
        EXPECT_GE(least.width(), previous) << buttons << " buttons";
        previous = least.width();
    }
    EXPECT_GT(layout::LeastSize(40).width(), layout::PixelRow("frmMain").w);
}

TEST_F(ChromeTest, TheFrameLineIsTwoPixelsOfButtonShadowOnEveryEdge) {
    const QImage shot = w->grab().toImage();
    const editor::ColorValue frame = editor::ResolveRGB(editor::kButtonShadow);
    const editor::ColorValue back = RGB(255, 224, 192);
    auto at = [&](int x, int y) { return editor::FromQRgb(shot.pixel(x, y)); };
    const int W = shot.width(), H = shot.height(), y = 445, x = 200;
    ASSERT_EQ(QSize(W, H), w->size());
    struct Row {
        const char* edge;
        editor::ColorValue outer, next, inside;
    } const rows[] = {
        {"left", at(0, y), at(1, y), at(2, y)},
        {"right", at(W - 1, y), at(W - 2, y), at(W - 3, y)},
        {"bottom", at(x, H - 1), at(x, H - 2), at(x, H - 3)},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.outer, frame) << r.edge;
        EXPECT_EQ(r.next, frame) << r.edge;
        EXPECT_EQ(r.inside, back) << r.edge;
    }
}

TEST_F(ChromeTest, AfterAResizeTheHighlightIsOnThePencilAndTheToolStays) {
    Click(w->imgTool[3], {16, 16});  // the line tool
    ASSERT_EQ(w->ed.ToolNo, 4);
    EXPECT_EQ(w->picTitle->highlighted(), 3);
    w->resize(w->width() + 20, w->height());
    EXPECT_EQ(w->picTitle->highlighted(), 0);
    EXPECT_EQ(w->ed.ToolNo, 4);
    Click(w->imgTool[7], {16, 16});
    EXPECT_EQ(w->picTitle->highlighted(), 7);
}

TEST_F(ChromeTest, EachTitleButtonShowsItsOwnTooltipOnHover) {
    // The tools' own, in the table's order, then Undo's.
    ASSERT_EQ(w->imgTool.size(), editor::kTools.size() + 1);
    for (std::size_t i = 0; i < w->imgTool.size(); ++i) {
        const QString want = i < editor::kTools.size()
                                 ? QString::fromUtf16(editor::kTools[i].tooltip)
                                 : QStringLiteral("Undo");
        Move(w->imgTool[i], {10, 10}, Qt::NoButton);
        EXPECT_EQ(w->imgTool[i]->toolTip(), want) << i;
    }
    Move(w->Image1, {5, 5}, Qt::NoButton);
    Move(w->Image2, {5, 5}, Qt::NoButton);
    EXPECT_EQ(w->Image1->toolTip(), QStringLiteral("自動保存"));
    EXPECT_EQ(w->Image2->toolTip(), QStringLiteral("終了"));
}

TEST_F(ChromeTest, EveryButtonShowsAPicture) {
    std::vector<const QLabel*> buttons(w->imgTool.begin(), w->imgTool.end());
    for (const QLabel* b :
         {static_cast<const QLabel*>(w->Image1), static_cast<const QLabel*>(w->Image2),
          static_cast<const QLabel*>(w->imgBig), static_cast<const QLabel*>(w->imgSmall)})
        buttons.push_back(b);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_FALSE(buttons[i]->pixmap().isNull()) << i;
        EXPECT_EQ(buttons[i]->pixmap().deviceIndependentSize().toSize(), buttons[i]->size()) << i;
    }
    EXPECT_EQ(Shown(w->imgTool[0]), QStringLiteral("tool_pencil"));
    EXPECT_EQ(Shown(UndoButton()), QStringLiteral("tool_undo"));
}

TEST_F(ChromeTest, HoverPicturesFollowThePointerAsTheTableSays) {
    EXPECT_EQ(Shown(w->Image1), QStringLiteral("save_off"));
    EXPECT_EQ(Shown(w->Image2), QStringLiteral("close_off"));

    Move(w->Image1, {5, 5}, Qt::NoButton);
    EXPECT_EQ(Shown(w->Image1), QStringLiteral("save_on"));
    Move(w->picTitle, FreeOnStrip(), Qt::NoButton);
    EXPECT_EQ(Shown(w->Image1), QStringLiteral("save_off"));

    // From the close button onto the strip: the close button stays hot ...
    Move(w->Image2, {5, 5}, Qt::NoButton);
    EXPECT_EQ(Shown(w->Image2), QStringLiteral("close_on"));
    Move(w->picTitle, FreeOnStrip(), Qt::NoButton);
    EXPECT_EQ(Shown(w->Image2), QStringLiteral("close_on"));
    // ... until the pointer crosses the bare window.
    Move(w.get(), {430, 200}, Qt::NoButton);
    EXPECT_EQ(Shown(w->Image2), QStringLiteral("close_off"));

    Move(w->Image1, {5, 5}, Qt::NoButton);
    Move(w.get(), {430, 200}, Qt::NoButton);
    EXPECT_EQ(Shown(w->Image1), QStringLiteral("save_off"));
}

TEST_F(ChromeTest, ThePopupMenuOffersSaveSaveAsAndQuit) {
    const QList<QAction*> items = w->mnuPop->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->text(), QStringLiteral("上書き保存"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("名前をつけて保存"));
    EXPECT_TRUE(items[2]->isSeparator());
    EXPECT_EQ(items[3]->text(), QStringLiteral("終了"));
    EXPECT_EQ(items[0], w->mnuPopSave);
    EXPECT_EQ(items[1], w->mnuPopSaveNew);
    EXPECT_EQ(items[3], w->mnuQuit);

    Click(w->Image1, {5, 5});
    EXPECT_TRUE(w->mnuPop->isVisible());
    w->mnuPop->hide();
}

TEST_F(ChromeTest, TheCloseButtonClosesTheWindow) {
    Click(w->Image2, {5, 5});
    EXPECT_FALSE(w->isVisible());
}

TEST_F(ChromeTest, DraggingTheStripOrTheBareWindowMovesItButNotAToolButton) {
    struct Case {
        const char* what;
        QWidget* (*target)(app::FrmMainProbe&);
        QPointF at;
        bool moves;
    } const cases[] = {
        {.what = "a free part of the title strip",
         .target = [](app::FrmMainProbe& m) -> QWidget* { return m.picTitle; },
         .at = FreeOnStrip(),
         .moves = true},
        {.what = "the bare window",
         .target = [](app::FrmMainProbe& m) -> QWidget* { return &m; },
         .at = {430, 200},
         .moves = true},
        {.what = "a tool button",
         .target = [](app::FrmMainProbe& m) -> QWidget* { return m.imgTool[2]; },
         .at = {16, 16},
         .moves = false},
        {.what = "the bottom panel",
         .target = [](app::FrmMainProbe& m) -> QWidget* { return m.PicSheet; },
         .at = {330, 40},
         .moves = false},
    };
    for (const Case& c : cases) {
        QWidget* t = c.target(*w);
        const QPoint start = w->pos();
        // A real pointer moves on the screen: once the window follows it, the same screen point
        // lies elsewhere in the widget.
        const QPointF grab = t->mapToGlobal(c.at);
        auto local = [&](QPointF delta) { return t->mapFromGlobal(grab + delta); };
        Press(t, c.at);
        Move(t, local({30, 20}));
        Move(t, local({40, 25}));
        Release(t, local({40, 25}));
        if (c.moves) {
            EXPECT_EQ(w->pos(), start + QPoint(40, 25)) << c.what;
        } else {
            EXPECT_EQ(w->pos(), start) << c.what;
        }
    }
}

}  // namespace
