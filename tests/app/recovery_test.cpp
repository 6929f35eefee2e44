// The window's recovery copy: kept while the drawing has unsaved changes, removed by a close,
// kept by the end of the session, offered back at the next start.
#include "files/recovery.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <functional>

#include "app/recoverykeeper.h"
#include "editor/undo.h"
#include "settings/ini.h"
#include "window_fixture.h"

namespace {

using editor::RGB;
using shell::FakeUi;

const QRgb kKey = qRgb(191, 205, 219);  // the editor's key colour

// A drawing as an editor that is gone leaves it: a few coloured pixels and a key-colour one on
// white.
QImage Drawing(QRgb ink) {
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int i = 0; i < 32; i += 3) image.setPixel(i, 31 - i, ink);
    image.setPixel(5, 7, kKey);
    return image;
}

class RecoveryTest : public WindowTest {
  protected:
    // Windows are started by each test, with or without a command line.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        settings::SetIniPathForTesting(dir.filePath(QStringLiteral("tsubu.ini")));
    }

    void Start(const QString& line = QString()) {
        w = std::make_unique<app::FrmMainProbe>(&ui);
        w->KeepRecoveryCopies(Folder());
        w->Form_Load(line);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    }

    QString Folder() const { return dir.filePath(QStringLiteral("state/tsubu")); }
    QStringList Copies() const {
        return QDir(Folder()).entryList({QStringLiteral("*.recovery")}, QDir::Files, QDir::Name);
    }
    QStringList AllFiles() const {
        return QDir(Folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    std::optional<files::RecoveredDrawing> TheCopy() const {
        const QStringList copies = Copies();
        if (copies.size() != 1) return std::nullopt;
        QFile f(QDir(Folder()).filePath(copies[0]));
        if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
        return files::DecodeRecovery(f.readAll());
    }
    // The copy holds the canvas as Save would write it: the key colour transparent.
    bool CopyShowsCanvas() const {
        const auto copy = TheCopy();
        if (!copy) return false;
        QImage want = w->ed.picTarget.Image().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if ((want.pixel(x, y) & 0xffffff) == (kKey & 0xffffff)) want.setPixel(x, y, 0);
        return copy->canvas == want;
    }

    // Runs the event loop as the program's runs, waiting for events (the keeper looks at the
    // canvas each time the loop is about to wait), until done() or the time is up.
    static bool RunUntil(const std::function<bool()>& done, int ms = 5000) {
        QTimer tick;  // so that a wait always ends
        tick.start(10);
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > ms) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        return true;
    }
    static void RunFor(int ms) {
        RunUntil([] { return false; }, ms);
    }

    // A copy left by an editor that is gone, written at the given time.
    QString LeftBehind(const QImage& canvas, const QString& TgtPath, const QString& TgtFile,
                       const QDateTime& written = QDateTime::currentDateTime()) {
        files::RecoveryCopy copy = files::RecoveryCopy::New(Folder());
        EXPECT_TRUE(copy.Write(canvas, kKey, TgtPath, TgtFile));
        const QString path = copy.FilePath();
        copy.Release();
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        EXPECT_TRUE(f.setFileTime(written, QFileDevice::FileModificationTime));
        return path;
    }
    // The canvas shows canvas, the key colour where it has the key colour.
    ::testing::AssertionResult Shows(const QImage& canvas) const {
        const QImage shown = w->ed.picTarget.Image().convertToFormat(QImage::Format_RGB32);
        const QImage want = canvas.convertToFormat(QImage::Format_RGB32);
        if (shown == want) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the canvas is not the drawing";
    }
    std::vector<FakeUi::Call> Questions() const { return ui.Calls(FakeUi::Kind::Question); }

    // An ended session ends every event loop, also later ones: leave the application as found.
    static void ResetQuit() {
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
};

TEST_F(RecoveryTest, ACopyFollowsTheModifiedDrawingAndASaveRemovesIt) {
    Start();
    Stroke({{2, 3}, {3, 3}});
    ASSERT_TRUE(w->Modified);
    EXPECT_TRUE(Copies().isEmpty()) << "the press wrote nothing itself";
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(RunUntil([&] { return CopyShowsCanvas(); }));
    EXPECT_LT(clock.elapsed(), 3000) << "written about a second after the change";
    EXPECT_EQ(TheCopy()->TgtFile, QString());

    // A later change, and one that is not a press (an arrow key), follow.
    Stroke({{10, 10}});
    Key(Qt::Key_Right);
    ASSERT_TRUE(RunUntil([&] { return CopyShowsCanvas(); }));
    EXPECT_EQ(w->ed.picTarget.Point(11, 10), RGB(0, 0, 0));

    // Saved, nothing is left to recover; the next press brings the copy back.
    ui.files = {dir.filePath(QStringLiteral("saved"))};
    w->mnuPopSave->trigger();
    ASSERT_FALSE(w->Modified);
    EXPECT_TRUE(RunUntil([&] { return AllFiles().isEmpty(); }))
        << AllFiles().join(' ').toStdString();
    Stroke({{20, 20}});
    ASSERT_TRUE(RunUntil([&] { return CopyShowsCanvas(); }));
    EXPECT_EQ(TheCopy()->TgtPath, dir.path());
    EXPECT_EQ(TheCopy()->TgtFile, QStringLiteral("saved.ico"));
}

TEST_F(RecoveryTest, AnUnmodifiedDrawingHasNoCopy) {
    Start();
    Key(Qt::Key_Right);
    w->imgBig->Click();
    RunFor(1800);
    EXPECT_FALSE(QFileInfo::exists(Folder())) << "not even the folder";
}

TEST_F(RecoveryTest, AStrokeLongerThanASecondIsWrittenWhileItGoesOn) {
    Start();
    Press(w->picEdit, CellCentre(0, 0));
    for (int c = 1; c < 30; ++c) {
        Move(w->picEdit, CellCentre(c, 0));
        RunFor(80);
    }
    EXPECT_FALSE(Copies().isEmpty()) << "2.3 seconds of drawing, still no copy";
    Release(w->picEdit, CellCentre(29, 0));
}

TEST_F(RecoveryTest, ACloseRemovesTheCopyWhateverWasAnswered) {
    struct Case {
        const char* what;
        std::deque<bool> answers;
    };
    const Case cases[] = {
        {"No", {false}},
        {"Yes, then the dialog cancelled", {true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start();
        Stroke({{4, 4}});
        ASSERT_TRUE(RunUntil([&] { return !Copies().isEmpty(); }));
        ui.answers = c.answers;
        Key(Qt::Key_Escape);
        ASSERT_FALSE(w->isVisible());
        EXPECT_TRUE(AllFiles().isEmpty()) << AllFiles().join(' ').toStdString();
        RunFor(1300);
        EXPECT_TRUE(AllFiles().isEmpty()) << "nothing written after the close";
        w.reset();
    }
}

TEST_F(RecoveryTest, ACloseWhoseSaveFailedKeepsTheWindowAndTheCopy) {
    Start();
    Stroke({{4, 4}});
    ui.answers = {true};
    ui.files = {dir.filePath(QStringLiteral("no such folder/x.ico"))};
    Key(Qt::Key_Escape);
    ASSERT_TRUE(w->isVisible());
    EXPECT_TRUE(RunUntil([&] { return CopyShowsCanvas(); }));
}

TEST_F(RecoveryTest, YesAtStartUpMakesTheCopyTheModifiedCanvasWithItsName) {
    const QString copy = LeftBehind(Drawing(qRgb(255, 0, 0)), "/pictures", "cat.bmp");
    ui.answers = {true};
    Start();
    ASSERT_EQ(Questions().size(), 1u);
    EXPECT_EQ(Questions()[0].text, QStringLiteral("保存されていない絵があります。復元しますか？"));
    EXPECT_EQ(Questions()[0].parent, w.get());
    EXPECT_TRUE(Shows(Drawing(qRgb(255, 0, 0))));
    EXPECT_EQ(w->ed.picEdit.Point(12 * 3 + 6, 12 * 28 + 6), RGB(255, 0, 0)) << "the view too";
    EXPECT_TRUE(w->Modified);
    EXPECT_EQ(w->TgtPath, "/pictures");
    EXPECT_EQ(w->TgtFile, "cat.bmp");
    EXPECT_EQ(w->ed.UndoCount, 0);
    // The copy is this editor's now: no other editor is offered it, and it follows the drawing.
    EXPECT_TRUE(files::ClaimStaleCopies(Folder()).empty());
    EXPECT_EQ(Copies(), QStringList({QFileInfo(copy).fileName()}));
    Stroke({{0, 0}});
    EXPECT_TRUE(RunUntil([&] { return CopyShowsCanvas(); }));
    // Closing asks about the change, as after any other.
    ui.answers = {false};
    w->close();
    EXPECT_EQ(Questions().size(), 2u);
    EXPECT_TRUE(AllFiles().isEmpty());
}

TEST_F(RecoveryTest, NoAtStartUpDeletesTheCopy) {
    LeftBehind(Drawing(qRgb(255, 0, 0)), "/pictures", "cat.bmp");
    ui.answers = {false};
    Start();
    EXPECT_EQ(Questions().size(), 1u);
    EXPECT_TRUE(AllFiles().isEmpty());
    EXPECT_EQ(w->ed.picTarget.Point(3, 28), RGB(255, 255, 255));
    EXPECT_FALSE(w->Modified);
    EXPECT_EQ(w->TgtFile, QString());
}

TEST_F(RecoveryTest, SeveralCopiesAreOfferedNewestFirstOneQuestionAtATime) {
    const QDateTime now = QDateTime::currentDateTime();
    const QString oldest =
        LeftBehind(Drawing(qRgb(0, 0, 255)), "/p", "oldest.ico", now.addDays(-2));
    LeftBehind(Drawing(qRgb(0, 255, 0)), "/p", "newest.ico", now.addSecs(-5));
    LeftBehind(Drawing(qRgb(255, 0, 0)), "/p", "middle.ico", now.addDays(-1));
    ui.answers = {false, true};  // not the newest; the next one
    Start();
    EXPECT_EQ(Questions().size(), 2u) << "after a Yes, the rest wait";
    EXPECT_EQ(w->TgtFile, "middle.ico");
    EXPECT_TRUE(Shows(Drawing(qRgb(255, 0, 0))));
    // The oldest is left for a later start, which may be another editor's right now.
    const std::vector<files::RecoveryCopy> later = files::ClaimStaleCopies(Folder());
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].FilePath(), oldest);
    EXPECT_EQ(Copies().size(), 2u);
}

// A folder of a thousand copies asked a thousand questions in a row: the questions end at the
// first Yes or after three Noes, and the copies not asked about wait for later starts.
TEST_F(RecoveryTest, TheQuestionsEndAtAYesOrAfterThreeNoes) {
    struct Case {
        const char* what;
        std::vector<bool> answers;
        std::size_t asked;
        bool restored;
    };
    const std::size_t most = app::RecoveryKeeper::kMostNoes;
    const Case cases[] = {
        {"Yes at once", {true}, 1, true},
        {"Yes after two Noes", {false, false, true}, 3, true},
        {"No to each", std::vector<bool>(8, false), most, false},
    };
    constexpr int kCopies = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir(Folder()).removeRecursively());
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < kCopies; ++i)
            LeftBehind(Drawing(qRgb(i * 30, 0, 0)), "/p", QStringLiteral("%1.ico").arg(i),
                       now.addSecs(-i));
        ui.calls.clear();
        ui.answers.assign(c.answers.begin(), c.answers.end());
        Start();
        EXPECT_EQ(Questions().size(), c.asked);
        EXPECT_EQ(w->Modified, c.restored);
        // The Noes deleted theirs; the rest are there for a later start, the restored one is
        // this editor's.
        EXPECT_EQ(std::size_t(Copies().size()), kCopies - c.asked + (c.restored ? 1 : 0));
        EXPECT_EQ(files::ClaimStaleCopies(Folder()).size(), kCopies - c.asked);
        w->Modified = false;
        w->close();
        w.reset();
    }
}

TEST_F(RecoveryTest, ACopyThatCannotBeReadIsDeletedUnasked) {
    const QDateTime now = QDateTime::currentDateTime();
    LeftBehind(Drawing(qRgb(0, 0, 255)), "/p", "good.ico", now.addSecs(-60));
    const QString bad = LeftBehind(Drawing(qRgb(0, 255, 0)), "/p", "bad.ico", now);
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("tsubu recovery 1\nfolder 2\n/p\nfile 7\nbad.ico\nicon 4286\n");
    f.close();
    ui.answers = {true};
    Start();
    ASSERT_EQ(Questions().size(), 1u);
    EXPECT_EQ(w->TgtFile, "good.ico");
    EXPECT_FALSE(QFileInfo::exists(bad));
    EXPECT_EQ(Copies().size(), 1u);
}

// The user chose between the drawing left behind and the picture named on the command line: Yes
// keeps the drawing alone, No opens the picture as any start does.
TEST_F(RecoveryTest, TheCommandLinesPictureIsLoadedOnlyWhenTheDrawingIsNotTakenBack) {
    QImage grey(8, 8, QImage::Format_RGB32);
    grey.fill(qRgb(128, 128, 128));
    const QString picture = dir.filePath(QStringLiteral("grey.bmp"));
    ASSERT_TRUE(grey.save(picture, "BMP"));
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        ASSERT_TRUE(QDir(Folder()).removeRecursively());
        LeftBehind(Drawing(qRgb(255, 0, 0)), "/pictures", "cat.bmp");
        ui = FakeUi{};
        ui.answers = {yes};
        Start(picture);
        EXPECT_EQ(Questions().size(), 1u);
        if (yes) {
            EXPECT_TRUE(Shows(Drawing(qRgb(255, 0, 0))));
            EXPECT_EQ(w->TgtPath, "/pictures");
            EXPECT_EQ(w->TgtFile, "cat.bmp");
            EXPECT_TRUE(w->Modified);
            EXPECT_EQ(w->ed.UndoCount, 0);
            RunFor(1300);
            EXPECT_TRUE(CopyShowsCanvas()) << "the copy still holds the drawing alone";
        } else {
            EXPECT_EQ(w->ed.picTarget.Point(3, 28), RGB(128, 128, 128));
            EXPECT_EQ(w->TgtFile, "grey.bmp");
            EXPECT_FALSE(w->Modified);
            EXPECT_TRUE(AllFiles().isEmpty());
        }
        w.reset();
    }
}

// A restored drawing is the canvas's pixels, not its background picture: a picture opened later
// shows the fresh canvas's white in its bands, not the drawing.
TEST_F(RecoveryTest, ARestoredDrawingDoesNotShowInTheBandsOfALaterLoad) {
    QImage wide(64, 16, QImage::Format_RGB32);  // fitted: 32x8 in rows 12 to 19
    wide.fill(qRgb(128, 128, 128));
    const QString picture = dir.filePath(QStringLiteral("wide.bmp"));
    ASSERT_TRUE(wide.save(picture, "BMP"));
    LeftBehind(Drawing(qRgb(255, 0, 0)), "/pictures", "cat.bmp");
    ui.answers = {true, false};  // take the drawing back; later, do not save it before Open
    ui.files = {picture};
    Start();
    ASSERT_TRUE(Shows(Drawing(qRgb(255, 0, 0))));

    QTest::mouseClick(w->Label3, Qt::LeftButton);

    ASSERT_EQ(w->TgtFile, "wide.bmp");
    QStringList wrong;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const auto want = y >= 12 && y < 20 ? RGB(128, 128, 128) : RGB(255, 255, 255);
            if (w->ed.picTarget.Point(x, y) != want)
                wrong << QStringLiteral("(%1,%2)").arg(x).arg(y);
        }
    }
    EXPECT_TRUE(wrong.isEmpty()) << "not the picture on white at " << wrong.join(' ').toStdString();
}

TEST_F(RecoveryTest, TheEndOfTheSessionKeepsAnUpToDateCopyWithoutAQuestion) {
    Start();
    w->setGeometry(30, 45, 480, 510);
    Stroke({{2, 3}});
    w->EndSession();  // at once: no time for the delayed write
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(Questions().empty());
    EXPECT_TRUE(CopyShowsCanvas());
    EXPECT_EQ(AllFiles().size(), 2u) << "the copy and its lock, until the process ends";
    EXPECT_EQ(settings::IniRead("Windows", "Main", dir.filePath(QStringLiteral("tsubu.ini"))),
              QStringLiteral("450,675,7200,7650"));
    w.reset();
    EXPECT_EQ(Copies().size(), 1u);
    EXPECT_EQ(files::ClaimStaleCopies(Folder()).size(), 1u) << "stale once its editor is gone";
    ResetQuit();
}

TEST_F(RecoveryTest, TheEndOfTheSessionLeavesNothingForAnUnmodifiedDrawing) {
    Start();
    Stroke({{2, 3}});
    ui.files = {dir.filePath(QStringLiteral("saved.ico"))};
    w->mnuPopSaveNew->trigger();
    ASSERT_FALSE(w->Modified);
    w->EndSession();
    w.reset();
    EXPECT_TRUE(AllFiles().isEmpty()) << AllFiles().join(' ').toStdString();
    ResetQuit();
}

TEST_F(RecoveryTest, TheSessionManagersQuestionStandsForTheEnd) {
    Start();
    Stroke({{2, 3}});
    EXPECT_TRUE(w->CommitData(false)) << "not allowed to ask";
    EXPECT_TRUE(Questions().empty());
    EXPECT_TRUE(CopyShowsCanvas()) << "brought up to date at once";

    ui.answers = {false};
    EXPECT_TRUE(w->CommitData(true));
    ASSERT_EQ(Questions().size(), 1u);
    EXPECT_EQ(Questions()[0].text, QStringLiteral("変更があります。保存しますか？"));
    // The logout goes on: the answer was No, so nothing is kept and nothing asked again.
    w->EndSession();
    EXPECT_EQ(Questions().size(), 1u);
    w.reset();
    EXPECT_TRUE(AllFiles().isEmpty());
    ResetQuit();
}

TEST_F(RecoveryTest, AfterACancelledLogoutAChangeIsAskedAboutAgain) {
    Start();
    Stroke({{2, 3}});
    ui.answers = {false};
    EXPECT_TRUE(w->CommitData(true));
    Stroke({{5, 5}});  // the logout was cancelled and the user goes on
    RunFor(50);
    Key(Qt::Key_Escape);
    EXPECT_EQ(Questions().size(), 2u);
}

TEST_F(RecoveryTest, AFailedSaveAtTheSessionManagersQuestionCancelsTheLogout) {
    Start();
    Stroke({{2, 3}});
    ui.answers = {true};
    ui.files = {dir.filePath(QStringLiteral("no such folder/x.ico"))};
    EXPECT_FALSE(w->CommitData(true));
    EXPECT_TRUE(CopyShowsCanvas());
}

}  // namespace
