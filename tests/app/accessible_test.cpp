// What a screen reader finds in the window, read through Qt's accessibility interfaces (which
// Qt turns into AT-SPI on a desktop): every control's role and name, and that a control's press
// action does what a click does. The names of the tools and the colours come from the program's
// tables. The AT-SPI tree of the real program, and the events a screen reader hears (which Qt
// hands on only while one listens), are tested in tests/smoke/a11y.sh.
#include "app/accessible.h"

#include <QAccessible>
#include <QImage>
#include <ostream>

#include "app/chrome.h"
#include "app/palette.h"
#include "app/titlestrip.h"
#include "window_fixture.h"

// Names in failures as text, not as bytes. Static: other tests of this binary may print their own.
static void PrintTo(const QString& text, std::ostream* out) {
    *out << text.toStdString();
}

namespace {

using editor::RGB;

QAccessibleInterface* Iface(QObject* o) {
    return QAccessible::queryAccessibleInterface(o);
}
QString Name(QAccessibleInterface* iface) {
    return iface->text(QAccessible::Name);
}
// A screen reader working the control: its press action.
void DoPress(QAccessibleInterface* iface) {
    ASSERT_TRUE(iface->actionInterface());
    ASSERT_TRUE(iface->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::pressAction()));
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::processEvents();  // where the press is carried out, as a click is
}
bool Checked(QAccessibleInterface* iface) {
    return iface->state().checked;
}

class AccessibleTest : public WindowTest {
  protected:
    QAccessibleInterface* Tool(std::size_t i) const { return Iface(w->imgTool.at(i)); }
    QAccessibleInterface* Palette() const { return Iface(w->picPalet); }
};

TEST_F(AccessibleTest, TheWindowIsAFrameNamedByItsTitle) {
    QAccessibleInterface* window = Iface(w.get());
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(Name(window), QStringLiteral("tsubu"));
    EXPECT_EQ(Iface(w->picTitle)->role(), QAccessible::ToolBar);
}

TEST_F(AccessibleTest, TheToolsAndUndoAreButtonsNamedByTheirTooltips) {
    QAccessibleInterface* strip = Iface(w->picTitle);
    ASSERT_EQ(w->imgTool.size(), editor::kTools.size() + 1);
    for (std::size_t i = 0; i < w->imgTool.size(); ++i) {
        SCOPED_TRACE(i);
        const bool undo = i == editor::kTools.size();
        QAccessibleInterface* tool = Tool(i);
        EXPECT_EQ(tool->role(), QAccessible::PushButton);
        EXPECT_EQ(Name(tool),
                  undo ? QStringLiteral("Undo") : QString::fromUtf16(editor::kTools[i].tooltip));
        EXPECT_EQ(Name(tool), app::ToolTipText(int(i)));
        // In the title strip's tool bar, in the table's order.
        EXPECT_EQ(strip->indexOfChild(tool), int(i));
        // The tools are a choice; Undo is not.
        EXPECT_EQ(bool(tool->state().checkable), !undo);
    }
}

TEST_F(AccessibleTest, AToolsPressActionChoosesItAsAClickDoes) {
    ASSERT_EQ(w->ed.ToolNo, 1);
    EXPECT_TRUE(Checked(Tool(0))) << "the pencil is chosen at start";
    // From the last row back, so that each press is a change.
    for (std::size_t i = editor::kTools.size(); i-- > 0;) {
        SCOPED_TRACE(i);
        DoPress(Tool(i));
        EXPECT_EQ(w->ed.ToolNo, editor::ToolNoOf(i));
        EXPECT_EQ(w->picTitle->highlighted(), int(i));
        for (std::size_t j = 0; j < editor::kTools.size(); ++j)
            EXPECT_EQ(Checked(Tool(j)), j == i) << j;
    }
}

// A screen reader waits for the answer to an action; a click that opens a dialog (the close
// question, the file dialog) must not hold it up, so the action only starts the click.
TEST_F(AccessibleTest, APressActionIsCarriedOutFromTheEventLoop) {
    Tool(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(w->ed.ToolNo, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->ed.ToolNo, 3);
}

TEST_F(AccessibleTest, UndosPressActionUndoes) {
    Stroke({{3, 3}});
    ASSERT_EQ(Pixel(3, 3), RGB(0, 0, 0));
    DoPress(Tool(editor::kTools.size()));
    EXPECT_EQ(Pixel(3, 3), RGB(255, 255, 255));
    EXPECT_EQ(w->ed.ToolNo, 1) << "Undo chose no tool";
}

TEST_F(AccessibleTest, TheOtherButtonsAndThePicturesHaveRolesAndNames) {
    struct Row {
        QWidget* control;
        QAccessible::Role role;
        QString name;
    };
    const Row rows[] = {
        {w->Image1, QAccessible::PushButton, QStringLiteral("メニュー")},
        {w->Image2, QAccessible::PushButton, QStringLiteral("終了")},
        {w->Label3, QAccessible::PushButton, QStringLiteral("開く")},
        {w->imgBig, QAccessible::PushButton, QStringLiteral("拡大")},
        {w->imgSmall, QAccessible::PushButton, QStringLiteral("縮小")},
        {w->picTranspare, QAccessible::PushButton, QStringLiteral("透明")},
        {w->picEdit, QAccessible::Graphic, QStringLiteral("編集画面")},
        {w->picTarget, QAccessible::Graphic, QStringLiteral("実寸の絵")},
        {w->picPalet, QAccessible::ColorChooser, QStringLiteral("パレット")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        QAccessibleInterface* iface = Iface(row.control);
        EXPECT_EQ(iface->role(), row.role);
        EXPECT_EQ(Name(iface), row.name);
        if (row.role == QAccessible::PushButton) {
            EXPECT_TRUE(iface->actionInterface() &&
                        iface->actionInterface()->actionNames().contains(
                            QAccessibleActionInterface::pressAction()));
        }
    }
}

TEST_F(AccessibleTest, TheOpenButtonsPressActionOpensAPicture) {
    DoPress(Iface(w->Label3));
    EXPECT_EQ(ui.Calls(shell::FakeUi::Kind::Open).size(), 1u);
}

TEST_F(AccessibleTest, TheCloseButtonsPressActionClosesTheWindow) {
    DoPress(Iface(w->Image2));
    EXPECT_FALSE(w->isVisible());
}

TEST_F(AccessibleTest, ThePaletteHasAButtonPerCellNamedByItsColour) {
    QAccessibleInterface* palette = Palette();
    ASSERT_EQ(palette->childCount(), int(app::kPalColors.size()));
    const QImage shown = w->picPalet->grab().toImage();
    const QRect paletteRect = palette->rect();
    for (int i = 0; i < palette->childCount(); ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface* cell = palette->child(i);
        ASSERT_TRUE(cell);
        EXPECT_EQ(palette->child(i), cell) << "one interface per cell";
        EXPECT_EQ(cell->parent(), palette);
        EXPECT_EQ(palette->indexOfChild(cell), i);
        EXPECT_EQ(cell->role(), QAccessible::PushButton);
        EXPECT_EQ(Name(cell), QString::fromUtf16(app::kPalColorNames[std::size_t(i)]));
        // Where the cell is painted, on the screen.
        const QRect r = cell->rect();
        EXPECT_TRUE(paletteRect.contains(r));
        const QPoint middle = w->picPalet->mapFromGlobal(r.center());
        EXPECT_EQ(editor::FromQRgb(shown.pixel(middle)), app::kPalColors[std::size_t(i)]);
        EXPECT_EQ(palette->childAt(r.center().x(), r.center().y()), cell);
    }
    // No two cells share a name.
    for (int i = 0; i < palette->childCount(); ++i) {
        for (int j = i + 1; j < palette->childCount(); ++j)
            EXPECT_NE(Name(palette->child(i)), Name(palette->child(j))) << i << " " << j;
    }
}

TEST_F(AccessibleTest, ACellsPressActionGivesTheLeftButtonItsColourAsAClickDoes) {
    QAccessibleInterface* palette = Palette();
    ASSERT_EQ(palette->childCount(), int(app::kPalColors.size()));
    for (int i = 0; i < palette->childCount(); ++i) {
        SCOPED_TRACE(i);
        DoPress(palette->child(i));
        EXPECT_EQ(w->picLeft->BackColor(), app::kPalColors[std::size_t(i)]);
        EXPECT_EQ(w->picRight->BackColor(), RGB(255, 255, 255)) << "unchanged";
        EXPECT_EQ(
            Name(Iface(w->picLeft)),
            QStringLiteral("左ボタン：") + QString::fromUtf16(app::kPalColorNames[std::size_t(i)]));
    }
}

// The two colour boxes say whose colour they hold and which, and follow every change.
TEST_F(AccessibleTest, TheColourBoxesAreNamedByTheButtonAndTheColourTheyHold) {
    QAccessibleInterface* left = Iface(w->picLeft);
    QAccessibleInterface* right = Iface(w->picRight);
    EXPECT_EQ(left->role(), QAccessible::PushButton);
    EXPECT_EQ(right->role(), QAccessible::PushButton);
    EXPECT_EQ(Name(left), QStringLiteral("左ボタン：黒"));
    EXPECT_EQ(Name(right), QStringLiteral("右ボタン：白"));
    DoPress(Iface(w->picTranspare));  // the key colour to the left button, as a left click
    EXPECT_EQ(w->picLeft->BackColor(), w->ed.TransColor);
    EXPECT_EQ(Name(left), QStringLiteral("左ボタン：透明"));
    DoPress(right);  // the right box takes the left box's colour, as a click
    EXPECT_EQ(Name(right), QStringLiteral("右ボタン：透明"));
    // A right click on the palette's red cell, through the real handler.
    const QPointF red = w->picPalet->CellRect(2).center();
    Send(w->picPalet, QEvent::MouseButtonRelease, red, Qt::RightButton, Qt::NoButton,
         Qt::NoModifier);
    EXPECT_EQ(Name(right), QStringLiteral("右ボタン：赤"));
    DoPress(left);
    EXPECT_EQ(Name(left), QStringLiteral("左ボタン：赤"));
}

TEST(ColorName, PaletteColoursByTheTableTheKeyColourAndOthersByTheirRGB) {
    for (std::size_t i = 0; i < app::kPalColors.size(); ++i)
        EXPECT_EQ(app::ColorName(app::kPalColors[i]), QString::fromUtf16(app::kPalColorNames[i]));
    EXPECT_EQ(app::ColorName(editor::kInactiveTitleBar), QStringLiteral("透明"));
    EXPECT_EQ(app::ColorName(RGB(1, 2, 3)), QStringLiteral("RGB(1, 2, 3)"));
}

}  // namespace
