#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <functional>

#include "editor/undo.h"
#include "files/location.h"
#include "support/filebytes.h"
#include "support/kindfixture.h"
#include "window_fixture.h"

// The keys every desktop program has: each runs what the mouse runs, and redo takes an undo back.
namespace {

using Kind = shell::FakeUi::Kind;

class KeysTest : public WindowTest {
  protected:
    // What a command did: what it asked and showed, the window, the document and its folder.
    struct Outcome {
        QStringList calls;
        bool visible = false;
        QString file;
        bool modified = false;
        QImage canvas;
        QStringList folder;
        bool operator==(const Outcome&) const = default;
    };

    // A fresh window whose drawing (one stroke) is the document a.bmp in a folder of its own,
    // with a picture beside it; then the command, with the dialogs answered by `files` (names
    // in that folder) and the questions by `answers`.
    Outcome Run(const QString& name, const std::function<void()>& command, const QStringList& files,
                const std::deque<bool>& answers) {
        w.reset();
        ui = shell::FakeUi{};
        const QString folder = dir.filePath(name);
        EXPECT_TRUE(QDir().mkpath(folder));
        testing_support::WriteBytes(folder + QStringLiteral("/pic.bmp"),
                                    picture_test::Sample(QStringLiteral("bmp")));
        w = std::make_unique<app::FrmMainProbe>(&ui);
        w->Form_Load(QString());
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        w->TgtPath = folder;
        w->TgtFile = QStringLiteral("a.bmp");
        Stroke({{3, 4}});
        for (const QString& f : files) ui.files.push_back(folder + u'/' + f);
        ui.answers = answers;
        command();
        Outcome out;
        for (const auto& call : ui.calls) {
            out.calls << QStringLiteral("%1|%2|%3|%4")
                             .arg(int(call.kind))
                             .arg(call.title, call.folder, call.text)
                             .replace(folder, QStringLiteral("<folder>"));
        }
        out.visible = w->isVisible();
        out.file = w->TgtFile;
        out.modified = w->Modified;
        out.canvas = w->ed.picTarget.Image();
        out.folder = QDir(folder).entryList(QDir::Files, QDir::Name);
        return out;
    }
};

TEST_F(KeysTest, EachCommandKeyDoesWhatItsMouseWayDoes) {
    struct Row {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        std::function<void(app::FrmMainProbe&)> mouse;
        QStringList files = {};
        std::deque<bool> answers = {};
    };
    const Row rows[] = {
        {"Ctrl+S: Save", Qt::Key_S, Qt::ControlModifier,
         [](app::FrmMainProbe& m) { m.mnuPopSave->trigger(); }},
        {"Ctrl+Shift+S: Save As",
         Qt::Key_S,
         Qt::ControlModifier | Qt::ShiftModifier,
         [](app::FrmMainProbe& m) { m.mnuPopSaveNew->trigger(); },
         {"b"}},
        {"Ctrl+O: Open, after the question about the changes",
         Qt::Key_O,
         Qt::ControlModifier,
         [](app::FrmMainProbe& m) { QTest::mouseClick(m.Label3, Qt::LeftButton); },
         {"pic.bmp"},
         {false}},
        {"Ctrl+Q: Quit, after the question about the changes",
         Qt::Key_Q,
         Qt::ControlModifier,
         [](app::FrmMainProbe& m) { m.mnuQuit->trigger(); },
         {},
         {false}},
    };
    const Outcome idle = Run(QStringLiteral("idle"), [] {}, {}, {});
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ++n;
        const Outcome byMouse = Run(
            QStringLiteral("mouse%1").arg(n), [&] { row.mouse(*w); }, row.files, row.answers);
        const Outcome byKey = Run(
            QStringLiteral("key%1").arg(n), [&] { Key(row.key, row.mods); }, row.files,
            row.answers);
        EXPECT_EQ(byKey.calls, byMouse.calls);
        EXPECT_EQ(byKey, byMouse);
        EXPECT_FALSE(byKey == idle) << "the command ran";
    }
}

// The menu's items keep their texts and show the keys that run them.
TEST_F(KeysTest, TheMenuShowsEachItemsKeyBesideItsText) {
    QStringList texts, keys;
    for (const QAction* item : w->mnuPop->actions()) {
        texts << item->text();
        keys << item->shortcut().toString(QKeySequence::PortableText);
    }
    EXPECT_EQ(texts, QStringList({"上書き保存", "名前をつけて保存", "", "終了"}));
    EXPECT_EQ(keys, QStringList({"Ctrl+S", "Ctrl+Shift+S", "", "Ctrl+Q"}));
    // Painted: the same items without keys make a narrower menu, and right of it the menu shows
    // something on the row of each item with a key.
    QMenu plain;
    for (const QAction* item : w->mnuPop->actions()) {
        if (item->isSeparator()) {
            plain.addSeparator();
        } else {
            plain.addAction(item->text());
        }
    }
    w->mnuPop->popup(w->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w->mnuPop));
    const QImage shown = w->mnuPop->grab().toImage();
    const int narrow = plain.sizeHint().width();
    ASSERT_LT(narrow, shown.width());
    for (QAction* item : w->mnuPop->actions()) {
        if (item->shortcut().isEmpty()) continue;
        SCOPED_TRACE(item->text().toStdString());
        const QRect row = w->mnuPop->actionGeometry(item);
        const QRgb back = shown.pixel(shown.width() - 3, row.center().y());
        int marked = 0;
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = narrow; x < shown.width() - 3; ++x) marked += shown.pixel(x, y) != back;
        EXPECT_GT(marked, 0) << "no key painted beside the text";
    }
    w->mnuPop->hide();
    // The item and its key run the same command: Save of a document without a name asks for one.
    Stroke({{1, 1}});
    Key(Qt::Key_S, Qt::ControlModifier);
    w->mnuPopSave->trigger();
    const auto dialogs = ui.Calls(Kind::Save);
    ASSERT_EQ(dialogs.size(), 2u) << "each once, never twice";
    EXPECT_EQ(dialogs[0].title, dialogs[1].title);
}

// The canvas and the edit view, as painted, against the document.
void ExpectShownAsTheDocument(app::FrmMainProbe& w) {
    const QImage canvas = w.ed.picTarget.Image().convertToFormat(QImage::Format_RGB32);
    const QImage target = w.picTarget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(target.size(), canvas.size());
    EXPECT_EQ(target, canvas);
    const QImage view = w.picEdit->grab().toImage();
    const int b = w.picEdit->border();
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 32; ++c)
            ASSERT_EQ(view.pixel(b + 12 * c + 6, b + 12 * r + 6) | 0xff000000u,
                      canvas.pixel(c, r) | 0xff000000u)
                << "cell " << c << "," << r;
}

// Ctrl+Y takes undos back until the next change; Ctrl+Shift+Z stays nothing. Redo changes the
// drawing as undo does: Modified is what the strokes made it.
TEST_F(KeysTest, CtrlYRedoesWhatCtrlZUndid) {
    Stroke({{1, 1}});
    const QImage one = w->ed.picTarget.Image();
    Stroke({{2, 2}});
    const QImage two = w->ed.picTarget.Image();
    Key(Qt::Key_Z, Qt::ControlModifier);
    Key(Qt::Key_Backspace);
    EXPECT_NE(w->ed.picTarget.Image(), one);
    for (const Qt::KeyboardModifiers nothing :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::ControlModifier | Qt::ShiftModifier,
          Qt::ControlModifier | Qt::AltModifier}) {
        const QImage before = w->ed.picTarget.Image();
        Key(Qt::Key_Y, nothing);
        Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(w->ed.picTarget.Image(), before);
    }
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(w->ed.picTarget.Image(), one);
    ExpectShownAsTheDocument(*w);
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(w->ed.picTarget.Image(), two);
    ExpectShownAsTheDocument(*w);
    EXPECT_TRUE(w->Modified);
    // A change after an undo: nothing to redo.
    Key(Qt::Key_Z, Qt::ControlModifier);
    Stroke({{3, 3}});
    const QImage three = w->ed.picTarget.Image();
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(w->ed.picTarget.Image(), three);
    ExpectShownAsTheDocument(*w);
}

}  // namespace
