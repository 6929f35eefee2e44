/*
 * Tests the document file commands (Save, Save As, Open and the question before leaving changes)
 * against a real temporary folder, with every dialog and question scripted through a fake UI whose
 * recorded calls are checked afterwards. The fixture owns a Document, binds its parts to fields
 * and hands the commands an environment. That environment holds the fake UI, a desktop folder
 * inside the temporary one, and a loader stub that records paths and can be made to fail. Each
 * test sets the document's state, queues answers and dialog choices in the order they will be
 * consumed, runs one command, and checks its result, the questions asked, the files written, and
 * whether the changes and undo history survived. The later tests repeat this with names whose
 * bytes are not UTF-8 and with file systems that fail in particular ways.
 */
#include "files/document.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "editor/undo.h"
#include "files/failurereason.h"
#include "files/inplace.h"
#include "files/location.h"
#include "picture/ico.h"
#include "shell/fakeui.h"
#include "support/bytenames.h"
#include "support/filebytes.h"
#include "support/kindfixture.h"
#include "support/qtprint.h"
#include "support/writefaults.h"

namespace {

using editor::RGB;
using files::SaveResult;
using testing_support::kOldBytes;
using testing_support::ReadBytes;
using testing_support::WriteBytes;
using Kind = shell::FakeUi::Kind;

// Appended to the icon's file name to form the question asked before an existing file is replaced;
// tests compare whole question texts against name + this.
const QString kOverwrite = QStringLiteral(" 上書きします。よろしいですか？");
// The whole text of the question asked before unsaved changes are left, whether by leaving or by
// opening another picture.
const QString kSaveChanges = QStringLiteral("変更があります。保存しますか？");

// The pixels every test draws: red at (3,4) and the key colour at (5,6), which a saved icon
// must make transparent.
constexpr int kRedX = 3, kRedY = 4, kKeyX = 5, kKeyY = 6;

// The icon at path holds the drawing: red opaque, the key-colour pixel transparent, the rest
// white.
void ExpectDrawingSavedAt(const QString& path) {
    QString error;
    const std::optional<QImage> icon = picture::ReadIconFile(path, &error);
    // ASSERT, so that a missing or unreadable icon stops here with the reader's error instead of
    // dereferencing an empty optional.
    ASSERT_TRUE(icon) << path.toStdString() << ": " << error.toStdString();
    ASSERT_EQ(icon->size(), QSize(32, 32));
    EXPECT_EQ(icon->pixel(kRedX, kRedY), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(icon->pixel(kKeyX, kKeyY)), 0);
    EXPECT_EQ(icon->pixel(0, 0), qRgb(255, 255, 255));
}

// The commands over a document of their own: a fresh canvas, scripted dialogs, a temporary
// folder for the documents and another standing in for the desktop.
class FileCommandsTest : public ::testing::Test {
  protected:
    // An ASSERT in SetUp ends the test before its body, so no test runs without its temporary
    // folder.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(desktop));
        // Gives the editor its surfaces before any Draw paints on the canvas.
        ed.InitSurfaces();
    }

    // Thin wrappers so tests call the commands on this fixture's document and environment. Save is
    // FileSaveAs: with a document name it writes beside the document without a dialog, and with
    // none it falls back to the Save As dialog, as the tests below expect.
    SaveResult Save() { return files::FileSaveAs(doc, env); }
    SaveResult SaveAs() { return files::SaveAs(doc, env); }
    bool Open() { return files::OpenFile(doc, env); }
    bool AskSaveChanges() { return files::AskSaveChanges(doc, env); }

    // One stroke's worth of change: a snapshot, the pixels, the changed flag.
    void Draw() {
        // The snapshot comes before the pixels, so UndoCount rises by exactly one per Draw; tests
        // count Draw calls against UndoCount.
        editor::PushUndo(ed);
        ed.picTarget.PSet(kRedX, kRedY, RGB(255, 0, 0));
        // Painted in the editor's own key colour, so a correct save must turn this pixel
        // transparent rather than store the colour.
        ed.picTarget.PSet(kKeyX, kKeyY, ed.TransColor);
        Modified = true;
    }
    // Only names a path inside the temporary folder; nothing is created.
    QString Path(const QString& name) const { return dir.filePath(name); }
    // Keeps only Question calls, in the order asked, so a test can compare the entire sequence of
    // questions at once.
    std::vector<QString> Questions() const {
        std::vector<QString> texts;
        for (const auto& call : ui.Calls(Kind::Question)) texts.push_back(call.text);
        return texts;
    }

    QTemporaryDir dir;
    // Declared after dir, and members are built in declaration order, so dir exists when filePath
    // is called.
    QString desktop = dir.filePath(QStringLiteral("Desktop"));
    files::Document doc;
    // The document's parts by their own names.
    editor::IcoEditor& ed = doc.ed;
    QString& TgtPath = doc.TgtPath;
    QString& TgtFile = doc.TgtFile;
    bool& Modified = doc.Modified;
    shell::FakeUi ui;
    // Built from ui, which therefore has to be declared above it.
    shell::ComDlg comdlg{ui};
    std::vector<QString> loaded;  // paths handed to the loader
    // When false, the loader stub still records the path but returns false and leaves the document
    // untouched.
    bool loadSucceeds = true;
    // The environment: fake UI, dialogs, a desktop provider returning the fixture's folder, and a
    // loader stub. The lambdas capture this, so they read desktop and loadSucceeds as they are at
    // call time, not at construction.
    files::DocumentEnv env{ui, comdlg, nullptr, [this] { return desktop; },
                           [this](files::Document&, const QString& path) {
                               loaded.push_back(path);
                               if (!loadSucceeds) return false;
                               // A successful load takes the chosen path as the document's folder
                               // and name, as a real load would, so a later Save As offers it and
                               // a later Open starts in that folder.
                               const files::DocumentLocation loc = files::SplitPath(path);
                               TgtPath = loc.TgtPath;
                               TgtFile = loc.TgtFile;
                               ed.picTarget.Cls();
                               return true;
                           }};
};

// The icon name is the document name up to its first dot, plus ".ico": "my.icon.bmp" gives
// "my.ico", "readme" gives "readme.ico", ".x.bmp" gives ".ico". A question is expected only when a
// file of exactly that icon name is already there.
TEST_F(FileCommandsTest, SaveNamesTheIconAfterTheDocumentAndAsksOnlyBeforeReplacingAFile) {
    struct Row {
        const char* document;
        const char* existing;  // a file already in the folder, or nullptr
        const char* written;
    };
    const Row rows[] = {
        {"photo.jpg", nullptr, "photo.ico"},
        {"photo.jpg", "photo.ico", "photo.ico"},
        {"my.icon.bmp", nullptr, "my.ico"},
        {"readme", nullptr, "readme.ico"},
        {"readme", "readme.ico", "readme.ico"},
        {"old.ico", "old.ico", "old.ico"},
        {"photo.jpg", "photo.jpg", "photo.ico"},  // the picture itself is no reason to ask
        // A dot-file is still a file the user would lose.
        {".x.bmp", ".ico", ".ico"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.document) + " with " + (row.existing ? row.existing : "none"));
        // Emptying and recreating the folder, and replacing the fake UI, makes each row start with
        // no files, no recorded calls and a fresh script.
        ASSERT_TRUE(QDir(dir.path()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(dir.path()));
        ui = shell::FakeUi{};
        // One Yes is queued for every row; rows that never ask leave it unused.
        ui.answers = {true};
        ed.InitSurfaces();
        Draw();
        TgtPath = dir.path();
        TgtFile = QString::fromUtf8(row.document);
        if (row.existing) WriteBytes(Path(QString::fromUtf8(row.existing)));

        EXPECT_EQ(Save(), SaveResult::Saved);

        const QString written = QString::fromUtf8(row.written);
        // For the row "photo.jpg" with "photo.jpg" existing, written is "photo.ico", which differs
        // from the existing name, so replaced is false and no question is expected.
        const bool replaced = row.existing && written == QString::fromUtf8(row.existing);
        EXPECT_EQ(Questions(),
                  replaced ? std::vector<QString>{written + kOverwrite} : std::vector<QString>{});
        // A Save that has a document name never opens the Save dialog.
        EXPECT_TRUE(ui.Calls(Kind::Save).empty());
        EXPECT_EQ(TgtPath, dir.path());
        EXPECT_EQ(TgtFile, written);
        ExpectDrawingSavedAt(Path(written));
        // A successful save clears the changed flag and empties the undo history.
        EXPECT_FALSE(Modified);
        EXPECT_EQ(ed.UndoCount, 0);
        EXPECT_TRUE(ui.Calls(Kind::Notice).empty());
    }
}

// Declining the replace question writes nothing, yet TgtFile already names the icon; the changes
// and the one snapshot stay.
TEST_F(FileCommandsTest, AnsweringNoWritesNothingButTheDocumentIsRenamed) {
    TgtPath = dir.path();
    TgtFile = QStringLiteral("photo.jpg");
    WriteBytes(Path(QStringLiteral("photo.ico")));
    Draw();
    ui.answers = {false};

    EXPECT_EQ(Save(), SaveResult::Declined);

    EXPECT_EQ(Questions(), std::vector<QString>{QStringLiteral("photo.ico") + kOverwrite});
    // The old file's bytes are untouched after No.
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("photo.ico"))), kOldBytes);
    EXPECT_EQ(TgtFile, QStringLiteral("photo.ico"));
    EXPECT_TRUE(Modified);
    EXPECT_EQ(ed.UndoCount, 1);
}

TEST_F(FileCommandsTest, SaveOfADocumentWithoutAFolderWritesOnTheDesktop) {
    TgtFile = QStringLiteral("a.bmp");
    Draw();

    EXPECT_EQ(Save(), SaveResult::Saved);

    EXPECT_EQ(TgtPath, desktop);
    ExpectDrawingSavedAt(desktop + QStringLiteral("/a.ico"));
}

// With neither folder nor name, Save opens the Save As dialog in the desktop folder; the typed "x"
// is saved as "x.ico".
TEST_F(FileCommandsTest, WithoutADocumentSaveIsSaveAs) {
    Draw();
    ui.files = {Path(QStringLiteral("x"))};

    EXPECT_EQ(Save(), SaveResult::Saved);

    const auto dialogs = ui.Calls(Kind::Save);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, QStringLiteral("名前を付けて保存"));
    EXPECT_EQ(dialogs[0].folder, desktop);
    EXPECT_EQ(TgtFile, QStringLiteral("x.ico"));
    ExpectDrawingSavedAt(Path(QStringLiteral("x.ico")));
}

// Any dot in the typed name keeps it as typed: "x.bmp" and ".x" stay, only "x" becomes "x.ico". A
// question is expected only for "x" over an existing "x.ico", since the dialog's own prompt was
// about the name typed.
TEST_F(FileCommandsTest, SaveAsAddsIcoOnlyToANameWithoutADotAndAsksBeforeReplacingThatFile) {
    struct Row {
        const char* typed;
        const char* existing;
        bool answer;          // to our own question, when asked
        const char* written;  // nullptr: nothing written
        bool asked;
    };
    const Row rows[] = {
        {"x", nullptr, true, "x.ico", false},
        {"x.bmp", nullptr, true, "x.bmp", false},
        // The dialog's own prompt concerned x, not x.ico.
        {"x", "x.ico", true, "x.ico", true},
        // The dialog asked about x.bmp itself; no second question.
        {"x.bmp", "x.bmp", true, "x.bmp", false},
        {".x", ".x", true, ".x", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.typed) + " with " + (row.existing ? row.existing : "none"));
        ASSERT_TRUE(QDir(dir.path()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(dir.path()));
        ui = shell::FakeUi{};
        ui.files = {Path(QString::fromUtf8(row.typed))};
        ui.answers = {row.answer};
        ed.InitSurfaces();
        TgtPath.clear();
        TgtFile.clear();
        Draw();
        if (row.existing) WriteBytes(Path(QString::fromUtf8(row.existing)));

        const SaveResult result = SaveAs();

        // The same rule recomputed here: "x" gives "x.ico", and "x.bmp" or ".x" stay as typed.
        const QString target = QString::fromUtf8(row.typed) +
                               (QString::fromUtf8(row.typed).contains(u'.') ? "" : ".ico");
        EXPECT_EQ(Questions(),
                  row.asked ? std::vector<QString>{target + kOverwrite} : std::vector<QString>{});
        EXPECT_EQ(TgtPath, dir.path());
        EXPECT_EQ(TgtFile, target);
        EXPECT_EQ(result, SaveResult::Saved);
        // Every row of this table writes a file, so row.written is never nullptr here.
        ExpectDrawingSavedAt(Path(QString::fromUtf8(row.written)));
        EXPECT_FALSE(Modified);
        EXPECT_EQ(ed.UndoCount, 0);
    }
}

// No to our own question means "not that file", not "do not save": the Save As dialog comes
// back, offering the name as typed, whether Save As was chosen or offered before leaving.
TEST_F(FileCommandsTest, NoToReplacingTheIconGoesBackToTheSaveAsDialog) {
    // In each row, files holds the Save As dialog's answers in turn, an empty QString being a
    // cancel, and answers holds one reply per replace question.
    const QString x = Path(QStringLiteral("x"));
    struct Row {
        const char* what;
        bool leaving;  // reached from the question before leaving changes
        std::deque<QString> files;
        std::deque<bool> answers;  // to the replace questions
        const char* written;       // nullptr: nothing written
    };
    const Row rows[] = {
        {"another name", false, {x, Path(QStringLiteral("y"))}, {false}, "y.ico"},
        {"then cancelled", false, {x, QString()}, {false}, nullptr},
        {"the same name, then Yes", false, {x, x}, {false, true}, "x.ico"},
        {"No twice, then cancelled", false, {x, x, QString()}, {false, false}, nullptr},
        {"leaving: another name", true, {x, Path(QStringLiteral("y"))}, {false}, "y.ico"},
        {"leaving: then cancelled", true, {x, QString()}, {false}, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(QDir(dir.path()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(dir.path()));
        WriteBytes(Path(QStringLiteral("x.ico")));
        ui = shell::FakeUi{};
        ui.files = row.files;
        ui.answers = row.answers;
        // When leaving, the first Yes answers the save-changes question; the replace replies
        // follow it in the queue.
        if (row.leaving) ui.answers.push_front(true);
        ed.InitSurfaces();
        // Reset so that the single Draw below leaves UndoCount at exactly 1.
        editor::ResetUndo(ed);
        TgtPath = dir.path();
        TgtFile = QStringLiteral("a.bmp");
        Draw();

        if (row.leaving) {
            EXPECT_TRUE(AskSaveChanges());  // a cancelled dialog still lets the caller go on
        } else {
            EXPECT_EQ(SaveAs(), row.written ? SaveResult::Saved : SaveResult::Declined);
        }

        const auto dialogs = ui.Calls(Kind::Save);
        // One dialog per queued file: "No twice, then cancelled" shows three dialogs and asks two
        // replace questions.
        ASSERT_EQ(dialogs.size(), row.files.size());
        // Every dialog after the first offers the name as typed, x, not x.ico.
        for (std::size_t i = 1; i < dialogs.size(); ++i) EXPECT_EQ(dialogs[i].offered, x);
        // Replace questions plus, when leaving, the save-changes question.
        EXPECT_EQ(Questions().size(), row.answers.size() + (row.leaving ? 1 : 0));
        if (row.written) {
            ExpectDrawingSavedAt(Path(QString::fromUtf8(row.written)));
            EXPECT_EQ(TgtFile, QString::fromUtf8(row.written));
            EXPECT_FALSE(Modified);
        } else {
            // Nothing was saved under the new name, so the document keeps its own.
            EXPECT_EQ(TgtFile, QStringLiteral("a.bmp"));
            EXPECT_TRUE(Modified);
            EXPECT_EQ(ed.UndoCount, 1);
        }
        // x.ico keeps its old bytes unless this row itself wrote x.ico.
        if (row.written == nullptr || std::string(row.written) != "x.ico") {
            EXPECT_EQ(ReadBytes(Path(QStringLiteral("x.ico"))), kOldBytes);
        }
    }
}

// No Draw here; the first Save As still saves. Its dialog starts in the document's folder, and the
// second dialog offers the full path typed into the first before being cancelled.
TEST_F(FileCommandsTest, SaveAsStartsInTheDocumentsFolderAndOffersTheNameAsTyped) {
    TgtPath = dir.path();
    TgtFile = QStringLiteral("a.bmp");
    ui.files = {Path(QStringLiteral("x")), QString()};

    EXPECT_EQ(SaveAs(), SaveResult::Saved);
    EXPECT_EQ(SaveAs(), SaveResult::Declined);

    const auto dialogs = ui.Calls(Kind::Save);
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].folder, dir.path());
    EXPECT_EQ(dialogs[1].offered, Path(QStringLiteral("x")));
}

TEST_F(FileCommandsTest, CancelledSaveAsChangesNothing) {
    TgtPath = dir.path();
    TgtFile = QStringLiteral("a.bmp");
    Draw();
    const QImage before = ed.picTarget.Image();

    // Nothing is queued for the dialog; the command must come back Declined with name, changes,
    // history and canvas as they were.
    EXPECT_EQ(SaveAs(), SaveResult::Declined);

    EXPECT_EQ(TgtPath, dir.path());
    EXPECT_EQ(TgtFile, QStringLiteral("a.bmp"));
    EXPECT_TRUE(Modified);
    EXPECT_EQ(ed.UndoCount, 1);
    EXPECT_EQ(ed.picTarget.Image(), before);
    // Hidden files are listed too, so even a dot-file written by mistake fails the check.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Tests run as root, so a read-only folder would still be written: these places cannot be
// written by anyone, or must not be (a FIFO would be waited on or replaced).
TEST_F(FileCommandsTest, AFailedSaveIsToldAndKeepsTheChangesAndTheHistory) {
    // Four places that cannot take the icon: a plain file used as a folder, a folder named x.ico,
    // a kernel folder and a FIFO named x.ico.
    WriteBytes(Path(QStringLiteral("plain")));
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("box/x.ico"))));
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("pipe"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path(QStringLiteral("pipe/x.ico"))).constData(), 0600), 0);
    struct Row {
        const char* what;
        QString folder;
        const char* document;
    };
    const Row rows[] = {
        {"folder under a plain file", Path(QStringLiteral("plain")), "x.bmp"},
        {"a folder in the way", Path(QStringLiteral("box")), "x.bmp"},
        {"a folder of the kernel", QStringLiteral("/proc/self"), "x.bmp"},
        {"a FIFO in the way", Path(QStringLiteral("pipe")), "x.bmp"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each place is tried twice: by Save with the document already there, and by Save As with
        // "x" typed in that folder.
        for (bool saveAs : {false, true}) {
            SCOPED_TRACE(saveAs ? "Save As" : "Save");
            ui = shell::FakeUi{};
            ui.answers = {true};
            ed.InitSurfaces();
            editor::ResetUndo(ed);
            // Two snapshots, so UndoCount 2 shows the whole history was kept, not just rebuilt
            // from one.
            Draw();
            Draw();
            const QImage before = ed.picTarget.Image();
            if (saveAs) {
                TgtPath.clear();
                TgtFile.clear();
                ui.files = {row.folder + QStringLiteral("/x")};
            } else {
                TgtPath = row.folder;
                TgtFile = QString::fromUtf8(row.document);
            }

            EXPECT_EQ(saveAs ? SaveAs() : Save(), SaveResult::Failed);

            EXPECT_TRUE(Questions().empty()) << "nothing there could be replaced";
            const auto notices = ui.Calls(Kind::Notice);
            ASSERT_EQ(notices.size(), 1u);
            // The notice starts with the icon's name and the fixed text, and contains the full
            // path.
            EXPECT_TRUE(notices[0].text.startsWith(QStringLiteral("x.ico を保存できません。")))
                << notices[0].text.toStdString();
            EXPECT_TRUE(notices[0].text.contains(row.folder + QStringLiteral("/x.ico")))
                << notices[0].text.toStdString();
            EXPECT_TRUE(Modified);
            EXPECT_EQ(ed.UndoCount, 2);
            EXPECT_EQ(ed.picTarget.Image(), before);
            // No regular file was created there: the folder and FIFO stay as they were, and the
            // other places cannot hold one.
            EXPECT_FALSE(QFileInfo(row.folder + QStringLiteral("/x.ico")).isFile());
        }
    }
}

// Only a file can be replaced by the icon. Whatever else has its name is refused at once, with
// the reason, and never asked about; a hidden file is asked about like any other.
TEST_F(FileCommandsTest, OnlyAFileOfTheIconsNameIsAskedAboutTheRestIsRefusedAtOnce) {
    enum class Entry { File, Folder, LinkToFolder, Fifo };
    struct Row {
        const char* what;
        const char* icon;  // the icon's name; Save's document is it with ".bmp" in place of ".ico"
        Entry entry;       // what stands there under that name
        QString reason;    // why it is refused; empty: asked, then written
    };
    // The reason for a folder in the way, built from the system text "Is a directory"; a link to a
    // folder must get the same reason.
    const QString folderReason = files::JapaneseFailureReason(QStringLiteral("Is a directory"));
    const Row rows[] = {
        {"a file", "x.ico", Entry::File, QString()},
        {"a hidden file", ".ico", Entry::File, QString()},
        {"a folder", "x.ico", Entry::Folder, folderReason},
        {"a hidden folder", ".ico", Entry::Folder, folderReason},
        {"a link to a folder", "x.ico", Entry::LinkToFolder, folderReason},
        {"a FIFO", "x.ico", Entry::Fifo, files::SpecialFileReason()},
    };
    for (const Row& row : rows) {
        const QString icon = QString::fromUtf8(row.icon);
        // The icon name without ".ico": "x.ico" gives "x", ".ico" gives an empty base, so ".ico"
        // is tried through Save only.
        const QString base = icon.chopped(4);
        // Save As reaches the icon's name only from a name typed without a dot.
        const bool viaSaveAs = !base.isEmpty();
        for (const bool saveAs : {false, true}) {
            if (saveAs && !viaSaveAs) continue;
            SCOPED_TRACE(std::string(row.what) + (saveAs ? ", Save As" : ", Save"));
            ASSERT_TRUE(QDir(dir.path()).removeRecursively());
            ASSERT_TRUE(QDir().mkpath(dir.path()));
            // The path's native bytes, for the POSIX calls mkfifo and lstat.
            const QByteArray target = QFile::encodeName(Path(icon));
            switch (row.entry) {
                case Entry::File:
                    WriteBytes(Path(icon));
                    break;
                case Entry::Folder:
                    ASSERT_TRUE(QDir().mkpath(Path(icon)));
                    break;
                case Entry::LinkToFolder:
                    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("elsewhere"))));
                    ASSERT_TRUE(QFile::link(Path(QStringLiteral("elsewhere")), Path(icon)));
                    break;
                case Entry::Fifo:
                    ASSERT_EQ(::mkfifo(target.constData(), 0600), 0);
                    break;
            }
            ui = shell::FakeUi{};
            ui.answers = {true};
            ed.InitSurfaces();
            editor::ResetUndo(ed);
            Draw();
            if (saveAs) {
                TgtPath.clear();
                TgtFile.clear();
                ui.files = {Path(base)};
            } else {
                TgtPath = dir.path();
                // Save's document is base + ".bmp", so the icon it writes is named icon; for
                // ".ico" the document is ".bmp".
                TgtFile = base + QStringLiteral(".bmp");
            }

            const SaveResult result = saveAs ? SaveAs() : Save();

            if (row.reason.isEmpty()) {
                EXPECT_EQ(result, SaveResult::Saved);
                EXPECT_EQ(Questions(), std::vector<QString>{icon + kOverwrite});
                ExpectDrawingSavedAt(Path(icon));
                EXPECT_TRUE(ui.Calls(Kind::Notice).empty());
                continue;
            }
            EXPECT_EQ(result, SaveResult::Failed);
            EXPECT_TRUE(Questions().empty());
            const auto notices = ui.Calls(Kind::Notice);
            ASSERT_EQ(notices.size(), 1u);
            // The whole notice: icon name, fixed text, a newline, the full path, a colon and the
            // reason.
            EXPECT_EQ(notices[0].text, icon + QStringLiteral(" を保存できません。\n") + Path(icon) +
                                           QStringLiteral(": ") + row.reason);
            EXPECT_TRUE(Modified);
            EXPECT_EQ(ed.UndoCount, 1);
            // What was there is left as it was.
            struct stat status;
            // lstat, not stat, so a symbolic link is examined itself rather than the folder it
            // points to.
            ASSERT_EQ(::lstat(target.constData(), &status), 0);
            const bool kept = row.entry == Entry::Folder         ? S_ISDIR(status.st_mode)
                              : row.entry == Entry::LinkToFolder ? S_ISLNK(status.st_mode)
                                                                 : S_ISFIFO(status.st_mode);
            EXPECT_TRUE(kept);
        }
    }
}

// Two snapshots and a successful save: the history is emptied, so PopUndo cannot bring back the
// pre-stroke canvas. The changed flag is cleared, so leaving asks nothing.
TEST_F(FileCommandsTest, AfterASaveUndoDoesNothingAndLeavingAsksNothing) {
    TgtPath = dir.path();
    TgtFile = QStringLiteral("a.ico");
    Draw();
    Draw();
    ASSERT_EQ(Save(), SaveResult::Saved);

    editor::PopUndo(ed);
    EXPECT_EQ(ed.picTarget.Point(kRedX, kRedY), RGB(255, 0, 0));
    EXPECT_TRUE(AskSaveChanges());
    EXPECT_TRUE(ui.Calls(Kind::Question).empty());
}

// A cancelled Save As dialog still lets the caller go on; only a save that was tried and failed
// returns false. The "plain/a" row fails because plain is a file.
TEST_F(FileCommandsTest, TheQuestionBeforeLeavingChanges) {
    WriteBytes(Path(QStringLiteral("plain")));
    struct Row {
        const char* what;
        bool modified;
        bool answer;
        QString chosen;  // in the Save As dialog; empty = cancelled
        bool goesOn;
        bool asked;
        bool dialog;
        bool modifiedAfter;
    };
    const Row rows[] = {
        {"unchanged", false, true, Path(QStringLiteral("a")), true, false, false, false},
        {"No", true, false, Path(QStringLiteral("a")), true, true, false, true},
        {"Yes and saved", true, true, Path(QStringLiteral("a")), true, true, true, false},
        {"Yes, dialog cancelled", true, true, QString(), true, true, true, true},
        {"Yes, save failed", true, true, Path(QStringLiteral("plain/a")), false, true, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ui = shell::FakeUi{};
        ui.answers = {row.answer};
        ui.files = {row.chosen};
        ed.InitSurfaces();
        Draw();
        // Set after Draw, which always sets the flag, so the "unchanged" row really is unchanged.
        Modified = row.modified;

        EXPECT_EQ(AskSaveChanges(), row.goesOn);

        EXPECT_EQ(Questions(),
                  row.asked ? std::vector<QString>{kSaveChanges} : std::vector<QString>{});
        EXPECT_EQ(ui.Calls(Kind::Save).size(), row.dialog ? 1u : 0u);
        EXPECT_EQ(Modified, row.modifiedAfter);
    }
    // Only the "Yes and saved" row writes a.ico; it is checked after the loop because the folder
    // is not emptied between rows.
    ExpectDrawingSavedAt(Path(QStringLiteral("a.ico")));
}

// Modified is false, so Open asks nothing. With no document its dialog starts on the desktop, the
// loader gets the chosen path, and the history is emptied.
TEST_F(FileCommandsTest, OpenLoadsWithoutASnapshotAndEmptiesTheHistory) {
    Draw();
    Modified = false;  // only the history matters here
    const QString picture = Path(QStringLiteral("pic.bmp"));
    ui.files = {picture};

    EXPECT_TRUE(Open());

    const auto dialogs = ui.Calls(Kind::Open);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, QStringLiteral("ファイルを開く"));
    EXPECT_EQ(dialogs[0].folder, desktop);
    EXPECT_EQ(loaded, std::vector<QString>{picture});
    EXPECT_EQ(ed.UndoCount, 0);
    EXPECT_FALSE(Modified);

    // The next Open starts in the opened picture's folder.
    ui.files = {QString()};
    EXPECT_FALSE(Open());
    EXPECT_EQ(ui.Calls(Kind::Open).back().folder, dir.path());
}

// The loader refuses: Open returns false and the history and document name stay as they were.
TEST_F(FileCommandsTest, AFailedLoadKeepsTheHistory) {
    TgtPath = dir.path();
    TgtFile = QStringLiteral("a.ico");
    Draw();
    Modified = false;
    loadSucceeds = false;
    ui.files = {Path(QStringLiteral("readme.txt"))};

    EXPECT_FALSE(Open());

    EXPECT_EQ(loaded.size(), 1u);
    EXPECT_EQ(ed.UndoCount, 1);
    EXPECT_EQ(TgtFile, QStringLiteral("a.ico"));
}

// The Save dialog's offered path follows the last Open: after a loaded pic.bmp it offers that path
// in its folder. After a cancelled Open it offers nothing, though the earlier Save As was
// cancelled as well.
TEST_F(FileCommandsTest, SaveAsAfterOpenOffersTheOpenedPathAndAfterACancelledOpenNothing) {
    const QString picture = Path(QStringLiteral("pic.bmp"));
    ui.files = {picture, QString(), QString(), QString()};

    Open();
    SaveAs();  // cancelled
    Open();    // cancelled
    SaveAs();  // cancelled

    const auto dialogs = ui.Calls(Kind::Save);
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].offered, picture);
    EXPECT_EQ(dialogs[0].folder, dir.path());
    EXPECT_EQ(dialogs[1].offered, QString());
}

// No goes straight to the Open dialog. Yes first shows Save As, since the document has no name,
// and then Open, so files are queued in that order. A failed save stops before Open, leaving
// nothing loaded and the history kept.
TEST_F(FileCommandsTest, OpenWithChangesOffersToSaveThemFirst) {
    WriteBytes(Path(QStringLiteral("plain")));
    const QString picture = Path(QStringLiteral("pic.bmp"));
    struct Row {
        const char* what;
        bool answer;
        QString saveAs;  // the Save As dialog's answer when asked
        bool opens;      // the Open dialog is shown and the picture loaded
    };
    const Row rows[] = {
        {"No", false, QString(), true},
        {"Yes and saved", true, Path(QStringLiteral("mine")), true},
        {"Yes, dialog cancelled", true, QString(), true},
        {"Yes, save failed", true, Path(QStringLiteral("plain/mine")), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ui = shell::FakeUi{};
        ui.answers = {row.answer};
        ui.files =
            row.answer ? std::deque<QString>{row.saveAs, picture} : std::deque<QString>{picture};
        loaded.clear();
        TgtPath.clear();
        TgtFile.clear();
        ed.InitSurfaces();
        editor::ResetUndo(ed);
        Draw();

        EXPECT_EQ(Open(), row.opens);

        ASSERT_FALSE(ui.calls.empty());
        // Whatever follows, the first UI call is the save-changes question.
        EXPECT_EQ(ui.calls.front().kind, Kind::Question);
        EXPECT_EQ(ui.calls.front().text, kSaveChanges);
        EXPECT_EQ(ui.Calls(Kind::Open).size(), row.opens ? 1u : 0u);
        EXPECT_EQ(loaded.size(), row.opens ? 1u : 0u);
        EXPECT_EQ(ed.UndoCount, row.opens ? 0 : 1);
    }
    // Only the "Yes and saved" row writes mine.ico.
    ExpectDrawingSavedAt(Path(QStringLiteral("mine.ico")));
}

}  // namespace

namespace {

using testing_support::kByteNames;
using testing_support::ReadNamedBytes;
using testing_support::WriteNamedBytes;

// The drawing of ExpectDrawingSavedAt, from an icon's bytes.
void ExpectDrawingIn(const QByteArray& bytes) {
    QString error;
    // Reads from bytes rather than a path, so the caller can fetch the file by its exact native
    // name.
    const std::optional<QImage> icon = picture::ReadIcon(bytes, &error);
    ASSERT_TRUE(icon) << error.toStdString();
    EXPECT_EQ(icon->pixel(kRedX, kRedY), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(icon->pixel(kKeyX, kKeyY)), 0);
}

// A picture whose name is not UTF-8 is saved beside itself under the same bytes with ".ico";
// the question before replacing it shows the name as well as it can be shown.
TEST_F(FileCommandsTest, SaveWritesTheSameBytesWithIcoBesideAPictureOfAnyName) {
    // The folder as file-system bytes; names are joined as bytes, not through QString, so a name
    // that is not UTF-8 stays exact.
    const QByteArray folder = files::NativePath(dir.path());
    for (const auto& name : kByteNames) {
        SCOPED_TRACE(name.what);
        // Bytes up to the first dot, the same rule Save uses for the icon name.
        const QByteArray stem = name.name.left(name.name.indexOf('.'));
        const QByteArray icon = folder + '/' + stem + ".ico";
        ui = shell::FakeUi{};
        ui.answers = {true};
        TgtPath = dir.path();
        // Converted once into the QString form the document keeps; Save must map it back to the
        // same bytes.
        TgtFile = files::PathFromNative(name.name);
        Draw();

        ASSERT_EQ(Save(), SaveResult::Saved);
        ExpectDrawingIn(ReadNamedBytes(icon));
        EXPECT_EQ(files::NativePath(TgtFile), stem + ".ico");
        // The first Save creates the icon, so nothing is asked.
        EXPECT_TRUE(Questions().empty());

        // The second Save finds the icon and asks; the question shows the name's displayable stem
        // from the table.
        Draw();
        ASSERT_EQ(Save(), SaveResult::Saved);
        EXPECT_EQ(Questions(), std::vector<QString>{QString::fromUtf16(name.stem) +
                                                    QStringLiteral(".ico") + kOverwrite});
        // unlink by the expected bytes succeeds only if the icon was written under exactly those
        // bytes, and it clears the folder for the next name.
        ASSERT_EQ(::unlink(icon.constData()), 0) << "the icon has exactly those bytes";
    }
}

// A file dialog gives a name as Qt shows it, each byte that is not UTF-8 as U+FFFD. Open takes
// the file of the folder that it shows, and Save As writes into the folder shown.
TEST_F(FileCommandsTest, TheDialogsFindTheNamesTheyShowWithTheirBytes) {
    const QByteArray folder = files::NativePath(dir.path());
    for (const auto& name : kByteNames) {
        SCOPED_TRACE(name.what);
        const QByteArray file = folder + '/' + name.name;
        WriteNamedBytes(file);
        // A subfolder named by the same bytes plus ".d", so Save As must also resolve a folder by
        // its bytes.
        const QByteArray subfolder = folder + '/' + name.name + ".d";
        ASSERT_EQ(::mkdir(subfolder.constData(), 0700), 0);
        loaded.clear();
        // The dialog answers are decoded from the bytes, so each invalid byte reaches the commands
        // as U+FFFD.
        ui.files = {QString::fromUtf8(file), QString::fromUtf8(subfolder) + QStringLiteral("/x")};

        ASSERT_TRUE(Open());
        ASSERT_EQ(loaded.size(), 1u);
        // The loader got back the file's original bytes, not the decoded text.
        EXPECT_EQ(files::NativePath(loaded[0]), file);
        Draw();
        ASSERT_EQ(SaveAs(), SaveResult::Saved);
        ExpectDrawingIn(ReadNamedBytes(subfolder + "/x.ico"));
    }
}

// Read through the real loader, and refused with the name shown as well as it can be.
TEST_F(FileCommandsTest, APictureOfAnyNameLoadsAndARefusedOneIsNamed) {
    const QByteArray folder = files::NativePath(dir.path());
    for (const auto& name : kByteNames) {
        SCOPED_TRACE(name.what);
        ui = shell::FakeUi{};
        const QByteArray file = folder + '/' + name.name;
        WriteNamedBytes(file, picture_test::Sample(QStringLiteral("bmp")));
        // A real picture loads silently: no UI calls, and the document's folder and name join back
        // to the file's bytes.
        ASSERT_TRUE(files::LoadDocument(doc, files::PathFromNative(file), true, env));
        EXPECT_EQ(files::NativePath(files::JoinPath(TgtPath, TgtFile)), file);
        EXPECT_TRUE(ui.calls.empty());

        // Text bytes under the same name, so the real loader refuses and must name the file in a
        // notice.
        WriteNamedBytes(file, "not a picture");
        EXPECT_FALSE(files::LoadDocument(doc, files::PathFromNative(file), true, env));
        const auto notices = ui.Calls(Kind::Notice);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].text, QString::fromUtf16(name.stem) + QStringLiteral(".bmp") +
                                       QStringLiteral(" ロードできません。"));
    }
}

// Each cause of a failed save is named in the notice, in the words the program uses for a full
// disk, whether the icon is new or replaces one. Real file systems where the machine lets us
// mount them (root); otherwise those rows are skipped and said so.
TEST_F(FileCommandsTest, AFailedSaveNamesItsCause) {
    struct Row {
        const char* what;
        const char16_t* reason;
        // Prepares the folder and returns it, or sets *skip to why it cannot be had.
        std::function<QString(QString* skip)> folder;
        bool iconThere = false;
    };
    // The disks live until the test ends, keeping their mounts for every row; unique_ptr keeps
    // each pointer valid as the vector grows.
    std::vector<std::unique_ptr<testing_support::SmallTmpfs>> disks;
    const auto disk = [&](QString* skip) -> testing_support::SmallTmpfs* {
        disks.push_back(std::make_unique<testing_support::SmallTmpfs>());
        *skip = disks.back()->Mount(64);
        return skip->isEmpty() ? disks.back().get() : nullptr;
    };
    const auto readOnly = [&](bool withIcon) {
        // withIcon is copied into the returned preparer, which runs after readOnly has returned.
        return [&, withIcon](QString* skip) -> QString {
            testing_support::SmallTmpfs* d = disk(skip);
            if (!d) return {};
            // The icon is written before the disk turns read-only, so the replace question comes
            // first and the failure comes at the write.
            if (withIcon) WriteBytes(d->Path(QStringLiteral("x.ico")));
            *skip = d->MakeReadOnly();
            return d->Path(QString());
        };
    };
    const Row rows[] = {
        {"a read-only disk", u"ディスクは読み取り専用です。", readOnly(false)},
        {"a read-only disk with the icon on it", u"ディスクは読み取り専用です。", readOnly(true),
         true},
        {"a full disk", u"ディスクに十分な空き領域がありません。",
         [&](QString* skip) -> QString {
             testing_support::SmallTmpfs* d = disk(skip);
             if (!d) return {};
             // A disk that would not fill cannot show the full-disk reason, so the row is skipped.
             if (!d->Fill()) *skip = QStringLiteral("the disk did not fill");
             return d->Path(QString());
         }},
        {"a missing folder", u"指定されたパスが見つかりません。",
         [&](QString*) { return Path(QStringLiteral("missing")); }},
    };
    std::string untried;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QString skip;
        QString folder = row.folder(&skip);
        if (!skip.isEmpty()) {
            untried += std::string(row.what) + ": " + skip.toStdString() + "; ";
            continue;
        }
        // Trimmed so the folder and icon name join with one slash, as the expected notice shows.
        if (folder.endsWith(u'/')) folder.chop(1);
        ui = shell::FakeUi{};
        ui.answers = {true};
        TgtPath = folder;
        TgtFile = QStringLiteral("x.bmp");
        Draw();
        EXPECT_EQ(Save(), SaveResult::Failed);
        const auto notices = ui.Calls(Kind::Notice);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].text, QStringLiteral("x.ico を保存できません。\n") + folder +
                                       QStringLiteral("/x.ico: ") + QString::fromUtf16(row.reason));
        // Only the row with an icon already there asks before failing.
        EXPECT_EQ(Questions().size(), row.iconThere ? 1u : 0u);
    }
    // A file-size limit (ulimit -f) stops the write itself.
    ui = shell::FakeUi{};
    TgtPath = dir.path();
    TgtFile = QStringLiteral("x.bmp");
    Draw();
    {
        // The limit holds only inside this block; it is gone before the checks below run.
        testing_support::FileSizeLimit limit(100);
        ASSERT_TRUE(limit.Active());
        EXPECT_EQ(Save(), SaveResult::Failed);
    }
    const auto notices = ui.Calls(Kind::Notice);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(
        notices[0].text.endsWith(QStringLiteral("/x.ico: ファイルのサイズの上限を超えています。")))
        << notices[0].text.toStdString();
    // The refused write leaves no partial icon behind.
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("x.ico"))));
    // Skipped only at the end, so the rows that ran still count, and the report names what this
    // machine could not try.
    if (!untried.empty()) GTEST_SKIP() << "not tried on this machine: " << untried;
}

}  // namespace
