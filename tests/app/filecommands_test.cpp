/*
 * Tests the file commands through the real window: Save and Save As from the popup menu, closing
 * with unsaved changes, and opening through the Open label. Each test scripts a FakeUi. `answers`
 * feeds the Yes/No questions in order, `files` feeds the file dialogs in order, and `Calls(Kind)`
 * lists the dialogs the window actually showed. The fixture points HOME, XDG_CONFIG_HOME and
 * XDG_DESKTOP_DIR into a temporary folder before the window is built, and restores them only after
 * the window is torn down.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <optional>

#include "picture/ico.h"
#include "shell/fakeui.h"
#include "shell/winpath.h"
#include "support/filebytes.h"
#include "window_fixture.h"

// The file commands through the real window: its menu, its Open label and closing it.
namespace {

using editor::RGB;
using testing_support::kOldBytes;
using testing_support::ReadBytes;
using testing_support::WriteBytes;
using Kind = shell::FakeUi::Kind;

// The real window, with the desktop in a temporary home so that nothing is written into the
// user's own.
class FileWindowTest : public WindowTest {
  protected:
    // The variables must be overridden before WindowTest::SetUp, so that the window and
    // GetDesktopPath resolve the desktop inside the temporary home.
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        Override("HOME", home.path());
        Override("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")));
        Override("XDG_DESKTOP_DIR", home.filePath(QStringLiteral("Desktop")));
        WindowTest::SetUp();
    }
    void TearDown() override {
        // The window is torn down while the overrides still hold; only then are the variables put
        // back as they were.
        WindowTest::TearDown();
        for (const Saved& s : saved) {
            if (s.wasSet) {
                qputenv(s.name, s.value);
            } else {
                qunsetenv(s.name);
            }
        }
    }
    void Override(const char* name, const QString& value) {
        // Records whether the variable was set at all, so that one that was absent is unset again
        // rather than left as an empty value.
        saved.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        qputenv(name, value.toLocal8Bit());
    }
    void Reopen() {
        // A successful close in an earlier row hides the window, so each row shows it again and
        // waits until it is exposed.
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    }

    struct Saved {
        const char* name;
        bool wasSet;
        QByteArray value;
    };
    std::vector<Saved> saved;
    QTemporaryDir home;
};

TEST_F(FileWindowTest, SaveFromTheMenuWritesTheStrokeAndLeavesNothingToUndoOrAsk) {
    const QString desktop = shell::GetDesktopPath();
    ASSERT_TRUE(desktop.startsWith(home.path())) << desktop.toStdString();
    Stroke({{3, 4}});
    ASSERT_TRUE(w->Modified);
    // The chosen name has no extension; the save adds ".ico", which is why pic.ico is read below.
    ui.files = {dir.filePath(QStringLiteral("pic"))};

    w->mnuPopSave->trigger();

    const auto dialogs = ui.Calls(Kind::Save);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].folder, desktop);
    const std::optional<QImage> icon =
        picture::ReadIconFile(dir.filePath(QStringLiteral("pic.ico")));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->pixel(3, 4), qRgb(0, 0, 0));
    EXPECT_EQ(icon->pixel(4, 4), qRgb(255, 255, 255));
    EXPECT_FALSE(w->Modified);

    // Saving clears the undo history, so Backspace leaves the stroke's black pixel in place. The
    // close then asks nothing, because Modified is false.
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Pixel(3, 4), RGB(0, 0, 0));
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(ui.Calls(Kind::Question).empty());
}

TEST_F(FileWindowTest, SaveAsFromTheMenuStartsInTheDocumentsFolder) {
    w->TgtPath = dir.path();
    w->TgtFile = QStringLiteral("a.bmp");
    ui.files = {dir.filePath(QStringLiteral("b.bmp"))};

    w->mnuPopSaveNew->trigger();

    const auto dialogs = ui.Calls(Kind::Save);
    ASSERT_EQ(dialogs.size(), 1u);
    // The save dialog opens in the folder of the current target file, TgtPath.
    EXPECT_EQ(dialogs[0].folder, dir.path());
    // The file is read back as an icon even though its name ends in .bmp.
    EXPECT_TRUE(picture::ReadIconFile(dir.filePath(QStringLiteral("b.bmp"))));
    EXPECT_EQ(w->TgtFile, QStringLiteral("b.bmp"));
}

TEST_F(FileWindowTest, ClosingWithChangesAsksAndStaysOpenOnlyWhenTheSaveFailed) {
    WriteBytes(dir.filePath(QStringLiteral("plain")));
    const QString ini = dir.filePath(QStringLiteral("tsubu.ini"));
    struct Row {
        const char* what;
        bool stroke;
        bool answer;
        QString chosen;
        bool closes;
    };
    const Row rows[] = {
        {"unchanged", false, true, QString(), true},
        {"No", true, false, QString(), true},
        {"Yes, dialog cancelled", true, true, QString(), true},
        {"Yes and saved", true, true, dir.filePath(QStringLiteral("kept")), true},
        {"Yes, save failed", true, true, dir.filePath(QStringLiteral("plain/kept")), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Reopen();
        w->Modified = false;
        if (row.stroke) Stroke({{3, 4}});
        QFile::remove(ini);
        // A fresh FakeUi for every row, so each row's counts of questions and notices start at
        // zero.
        ui = shell::FakeUi{};
        ui.answers = {row.answer};
        ui.files = {row.chosen};

        EXPECT_EQ(w->close(), row.closes);

        EXPECT_EQ(w->isVisible(), !row.closes);
        EXPECT_EQ(ui.Calls(Kind::Question).size(), row.stroke ? 1u : 0u);
        EXPECT_EQ(ui.Calls(Kind::Notice).size(), row.closes ? 0u : 1u);
        EXPECT_TRUE(QFileInfo::exists(ini));  // the placement is stored before the question
        // For example, "Yes and saved" (stroke, Yes, closes, a name chosen) clears Modified. "Yes,
        // dialog cancelled" closes the window but leaves Modified true, because nothing was
        // written.
        EXPECT_EQ(w->Modified, row.stroke && !(row.answer && row.closes && !row.chosen.isEmpty()));
    }
    // Still open with the drawing: the next close asks again.
    ASSERT_TRUE(w->isVisible());
    // The failed row left the drawing unsaved; answering No now lets the window close.
    ui = shell::FakeUi{};
    ui.answers = {false};
    EXPECT_TRUE(w->close());
    EXPECT_EQ(ui.Calls(Kind::Question).size(), 1u);
    // The file written by the "Yes and saved" row.
    EXPECT_TRUE(picture::ReadIconFile(dir.filePath(QStringLiteral("kept.ico"))));
}

TEST_F(FileWindowTest, ClosingAndNotReplacingTheIconAsksForAnotherName) {
    WriteBytes(dir.filePath(QStringLiteral("x.ico")));
    Stroke({{3, 4}});
    // The first name, x, meets the existing x.ico; refusing to replace it brings a second dialog,
    // which is answered with y.
    ui.answers = {true, false};  // save the changes; do not replace x.ico
    ui.files = {dir.filePath(QStringLiteral("x")), dir.filePath(QStringLiteral("y"))};

    EXPECT_TRUE(w->close());

    EXPECT_EQ(ui.Calls(Kind::Save).size(), 2u);
    EXPECT_EQ(ReadBytes(dir.filePath(QStringLiteral("x.ico"))), kOldBytes);
    const std::optional<QImage> icon = picture::ReadIconFile(dir.filePath(QStringLiteral("y.ico")));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->pixel(3, 4), qRgb(0, 0, 0));
    EXPECT_FALSE(w->Modified);
}

// Needs the window's loader.
TEST_F(FileWindowTest, OpenByTheLabelLoadsThePictureWhichCannotBeUndone) {
    // The loaded picture is red with a single blue pixel, so the stroke at (3, 4) must turn red
    // once the file is loaded.
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(qRgb(255, 0, 0));
    picture.setPixel(1, 2, qRgb(0, 0, 255));
    const QString path = dir.filePath(QStringLiteral("pic.bmp"));
    ASSERT_TRUE(picture.save(path, "BMP"));
    Stroke({{3, 4}});
    ui.answers = {false};
    ui.files = {path};

    QTest::mouseClick(w->Label3, Qt::LeftButton);

    ASSERT_EQ(ui.Calls(Kind::Open).size(), 1u);
    EXPECT_EQ(ui.Calls(Kind::Open)[0].folder, shell::GetDesktopPath());
    EXPECT_EQ(w->TgtPath, dir.path());
    EXPECT_EQ(w->TgtFile, QStringLiteral("pic.bmp"));
    EXPECT_EQ(Pixel(1, 2), RGB(0, 0, 255));
    EXPECT_EQ(Pixel(3, 4), RGB(255, 0, 0));
    EXPECT_EQ(w->ed.UndoCount, 0);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Pixel(1, 2), RGB(0, 0, 255));

    // An empty name cancels the dialog; the test only checks that Save As offers the loaded file
    // and starts in its folder.
    ui.files = {QString()};
    w->mnuPopSaveNew->trigger();
    EXPECT_EQ(ui.Calls(Kind::Save).back().offered, path);
    EXPECT_EQ(ui.Calls(Kind::Save).back().folder, dir.path());
}

TEST_F(FileWindowTest, OpenOfARefusedFileKeepsTheHistory) {
    const QString path = dir.filePath(QStringLiteral("readme.txt"));
    WriteBytes(path);
    Stroke({{3, 4}});
    ui.answers = {false};
    ui.files = {path};

    // The text file is not loaded as a picture, so the stroke and its undo step both survive, and
    // Backspace turns the pixel back to white.
    QTest::mouseClick(w->Label3, Qt::LeftButton);

    EXPECT_EQ(ui.Calls(Kind::Open).size(), 1u);
    EXPECT_EQ(w->ed.UndoCount, 1);
    EXPECT_EQ(w->TgtFile, QString());
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Pixel(3, 4), RGB(255, 255, 255));
}

}  // namespace
