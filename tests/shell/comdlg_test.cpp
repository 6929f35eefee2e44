/*
 * Tests ComDlg against the scripted FakeUi. Each test queues answers in ui.files, drives
 * ShowOpenDialog and ShowSaveDialog, then checks three things: what came back, what LastFile
 * holds, and what each recorded call passed to the Ui. The parameterised suite replays a run of
 * open and save answers, shows one more Save As and checks the path it offered. Its rows expect
 * any open, answered or cancelled, to replace the remembered path, while a cancelled save keeps
 * it. The last two tests pin the title, filters, parent and folder each dialog hands over.
 */
#include "shell/comdlg.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <ostream>

#include "shell/fakeui.h"

namespace shell {
namespace {

using Kind = FakeUi::Kind;

// One dialog shown in a sequence: which one, and what the user answers ("" = cancel).
struct Step {
    Kind dialog;
    QString answer;
};

// The name also becomes the test's suffix through the lambda that ends the instantiation below.
struct LastFileCase {
    const char* name;
    std::vector<Step> steps;
    QString offered;  // what the Save As dialog after the steps offers
};

// Prints a case as what the user did and what Save As offers after it.
void PrintTo(const LastFileCase& c, std::ostream* os) {
    // An empty path prints as "nothing", so OpenCancelled prints "open cancelled, then Save As
    // offers nothing".
    auto shown = [](const QString& path) {
        return path.isEmpty() ? "nothing" : path.toStdString();
    };
    for (const Step& step : c.steps)
        *os << (step.dialog == Kind::Open ? "open " : "save ")
            << (step.answer.isEmpty() ? std::string("cancelled") : step.answer.toStdString())
            << ", ";
    *os << "then Save As offers " << shown(c.offered);
}

class LastFileTest : public ::testing::TestWithParam<LastFileCase> {};

TEST_P(LastFileTest, SaveAsOffersTheRememberedPath) {
    FakeUi ui;
    ComDlg dlg(ui);
    for (const Step& step : GetParam().steps) {
        // Queued just before its dialog, because FakeUi pops one entry per file dialog; an empty
        // entry makes that dialog return "", a cancel.
        ui.files.push_back(step.answer);
        const QString got = step.dialog == Kind::Open ? dlg.ShowOpenDialog(nullptr, "/f")
                                                      : dlg.ShowSaveDialog(nullptr, "/f");
        // The Ui's answer must come back unchanged, so "/work/x" gets no extension added.
        EXPECT_EQ(got, step.answer);
    }
    // The script is empty by now, so FakeUi cancels this dialog; only the offered argument it
    // recorded matters.
    dlg.ShowSaveDialog(nullptr, "/f");
    // One call per step plus the final Save As; the ASSERT stops the test before back() can read
    // the wrong call.
    ASSERT_EQ(ui.calls.size(), GetParam().steps.size() + 1);
    EXPECT_EQ(ui.calls.back().offered, GetParam().offered);
}

INSTANTIATE_TEST_SUITE_P(
    ComDlg, LastFileTest,
    ::testing::Values(
        LastFileCase{.name = "Nothing", .steps = {}, .offered = ""},
        LastFileCase{.name = "OpenCancelled", .steps = {{Kind::Open, ""}}, .offered = ""},
        LastFileCase{.name = "OpenedFile",
                     .steps = {{Kind::Open, "/pics/photo.jpg"}},
                     .offered = "/pics/photo.jpg"},
        LastFileCase{.name = "OpenedThenOpenCancelled",
                     .steps = {{Kind::Open, "/pics/photo.jpg"}, {Kind::Open, ""}},
                     .offered = ""},
        LastFileCase{.name = "SavedThenSaveCancelled",
                     .steps = {{Kind::Save, "/work/a.ico"}, {Kind::Save, ""}},
                     .offered = "/work/a.ico"},
        LastFileCase{.name = "TypedNameWithoutExtension",
                     .steps = {{Kind::Save, "/work/x"}},
                     .offered = "/work/x"},
        LastFileCase{.name = "SavedThenOpened",
                     .steps = {{Kind::Save, "/work/a.ico"}, {Kind::Open, "/pics/b.bmp"}},
                     .offered = "/pics/b.bmp"},
        LastFileCase{.name = "OpenedThenSaved",
                     .steps = {{Kind::Open, "/pics/b.bmp"}, {Kind::Save, "/work/c"}},
                     .offered = "/work/c"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ComDlg, LastFileFollowsTheDialogs) {
    FakeUi ui;
    ComDlg dlg(ui);
    // Consumed in order: two saves, then two opens, the second of each cancelled.
    ui.files = {"/a/one.ico", "", "/b/two.gif", ""};
    dlg.ShowSaveDialog(nullptr, "/f");
    EXPECT_EQ(dlg.LastFile(), "/a/one.ico");
    dlg.ShowSaveDialog(nullptr, "/f");
    // A cancelled save leaves the remembered path as it was.
    EXPECT_EQ(dlg.LastFile(), "/a/one.ico");
    dlg.ShowOpenDialog(nullptr, "/f");
    EXPECT_EQ(dlg.LastFile(), "/b/two.gif");
    dlg.ShowOpenDialog(nullptr, "/f");
    // A cancelled open clears it.
    EXPECT_EQ(dlg.LastFile(), "");
}

TEST(ComDlg, OpenDialogHasItsTitleFilterAndFolder) {
    FakeUi ui;
    ComDlg dlg(ui);
    QWidget window;
    // The parent pointer and folder string must reach the Ui as given.
    dlg.ShowOpenDialog(&window, "/home/u/Desktop");
    ASSERT_EQ(ui.calls.size(), 1u);
    const FakeUi::Call& call = ui.calls[0];
    EXPECT_EQ(call.kind, Kind::Open);
    EXPECT_EQ(call.parent, &window);
    EXPECT_EQ(call.title, "ファイルを開く");
    EXPECT_EQ(call.folder, "/home/u/Desktop");
    EXPECT_EQ(call.filters, QStringList{"すべてのファイル(*.*)"});
}

TEST(ComDlg, SaveDialogHasItsTitleFiltersAndFolder) {
    FakeUi ui;
    ComDlg dlg(ui);
    QWidget window;
    dlg.ShowSaveDialog(&window, "/home/u/pics");
    ASSERT_EQ(ui.calls.size(), 1u);
    const FakeUi::Call& call = ui.calls[0];
    EXPECT_EQ(call.kind, Kind::Save);
    EXPECT_EQ(call.parent, &window);
    EXPECT_EQ(call.title, "名前を付けて保存");
    EXPECT_EQ(call.folder, "/home/u/pics");
    // The extra parentheses keep the comma inside the braced list from splitting the macro's
    // arguments.
    EXPECT_EQ(call.filters, (QStringList{"アイコン(*.ico)", "すべてのファイル(*.*)"}));
}

}  // namespace
}  // namespace shell
