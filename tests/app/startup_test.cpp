#include <sys/resource.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <csignal>
#include <cstring>

#include "app/layout.h"
#include "settings/formpos.h"
#include "window_fixture.h"

namespace {

using editor::RGB;

TEST_F(WindowTest, StartsWithAWhiteCanvasTheGridThePencilAndBlackAndWhite) {
    EXPECT_EQ(w->ed.ToolNo, 1);
    EXPECT_EQ(w->picLeft->BackColor(), RGB(0, 0, 0));
    EXPECT_EQ(w->picRight->BackColor(), RGB(255, 255, 255));
    EXPECT_EQ(w->picTranspare->BackColor(), editor::kInactiveTitleBar);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(Pixel(x, y), RGB(255, 255, 255));
    EXPECT_EQ(w->ed.picEdit.Point(12, 5), RGB(240, 240, 240));
    constexpr app::layout::Row edit = app::layout::PixelRow("picEdit");
    EXPECT_EQ(w->picEdit->geometry(), QRect(edit.x, edit.y, 386, 386));
    EXPECT_EQ(w->picTarget->geometry(), QRect(426, 64, 32, 32));
    EXPECT_FALSE(w->Modified);
    EXPECT_EQ(w->ed.UndoCount, 0);
}

TEST_F(WindowTest, EscAndF4Close) {
    for (Qt::Key k : {Qt::Key_Escape, Qt::Key_F4}) {
        w->show();
        ASSERT_TRUE(w->isVisible());
        Key(k);
        EXPECT_FALSE(w->isVisible()) << k;
    }
}

}  // namespace

namespace {

// The placement stored at the last close is where the window opens, and closing stores it.
class StoredPlacementTest : public WindowTest {
  protected:
    void SetUp() override {
        // 1500 twips = 100 pixels; 7500 x 7800 twips = 500 x 520 pixels.
        ASSERT_TRUE(settings::IniWrite(QStringLiteral("Windows"), QStringLiteral("Main"),
                                       QStringLiteral("1500,1500,7500,7800"),
                                       dir.filePath(QStringLiteral("tsubu.ini"))));
        WindowTest::SetUp();
    }
};

TEST_F(StoredPlacementTest, StartUpRestoresItAndClosingStoresItAgain) {
    EXPECT_EQ(w->geometry(), QRect(100, 100, 500, 520));
    w->setGeometry(60, 75, 480, 510);
    w->close();
    EXPECT_EQ(settings::IniRead(QStringLiteral("Windows"), QStringLiteral("Main"),
                                dir.filePath(QStringLiteral("tsubu.ini"))),
              QStringLiteral("900,1125,7200,7650"));
}

}  // namespace

namespace {

// Placements no screen can show: the window opens whole, within the screen and no smaller than
// at its first run, and closing stores what it opened with.
TEST_F(WindowTest, ARestoredSizeIsKeptWithinTheScreenAndTheFirstRunSize) {
    const QSize firstRun = w->size();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(screen, QRect(0, 0, 800, 800)) << "the offscreen platform's one screen";
    struct Case {
        const char* stored;
        QRect expected;
        const char* storedAgain;
    };
    const Case cases[] = {
        {"0,0,251658225,251658225", QRect(0, 0, 800, 800), "0,0,12000,12000"},
        {"1500,1500,1,1", QRect(QPoint(100, 100), firstRun), "1500,1500,7140,7530"},
        {"1500,1500,99999,15", QRect(100, 100, 800, firstRun.height()), "1500,1500,12000,7530"},
    };
    const QString file = dir.filePath(QStringLiteral("tsubu.ini"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(settings::IniWrite("Windows", "Main", c.stored, file));
        w = std::make_unique<app::FrmMainProbe>(&ui);
        w->Form_Load(QString());
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        EXPECT_EQ(w->geometry(), c.expected);
        // Whole: the close button at the right end of the strip is inside the window.
        EXPECT_TRUE(w->rect().contains(w->Image2->geometry()));
        w->close();
        EXPECT_EQ(settings::IniRead("Windows", "Main", file), c.storedAgain);
    }
}

// A window whose title strip would be above the screen could not be moved back: it is centred.
TEST_F(WindowTest, AWindowWhoseTitleStripIsOffTheScreenIsCentred) {
    const QString file = dir.filePath(QStringLiteral("tsubu.ini"));
    for (const char* stored : {"1500,-1500", "-15000,1500", "1000000000,-1500"}) {
        SCOPED_TRACE(stored);
        ASSERT_TRUE(settings::IniWrite("Windows", "Main", stored, file));
        w = std::make_unique<app::FrmMainProbe>(&ui);
        w->Form_Load(QString());
        const QSize least = app::layout::LeastSize();
        EXPECT_EQ(w->geometry(),
                  QRect(QPoint((800 - least.width()) / 2, (800 - least.height()) / 2), least));
    }
}

// Under Wayland a program cannot know where its window is (Qt says 0,0): closing keeps the
// stored left and top, and stores the size.
class NoPlacementTest : public StoredPlacementTest {
  protected:
    void SetUp() override {
        settings::SetPlatformPlacesWindowsForTesting(false);
        StoredPlacementTest::SetUp();
    }
    void TearDown() override {
        StoredPlacementTest::TearDown();
        settings::SetPlatformPlacesWindowsForTesting(std::nullopt);
    }
};

TEST_F(NoPlacementTest, StartUpRestoresTheSizeAndClosingKeepsThePosition) {
    EXPECT_EQ(w->size(), QSize(500, 520));
    w->setGeometry(0, 0, 480, 510);
    w->close();
    EXPECT_EQ(settings::IniRead(QStringLiteral("Windows"), QStringLiteral("Main"),
                                dir.filePath(QStringLiteral("tsubu.ini"))),
              QStringLiteral("1500,1500,7200,7650"));
}

// The real program's main(): every argument is part of the picture's name, also one that reads
// like an option of Qt's, while Qt's environment variables still choose the platform.
TEST(CommandLine, EveryArgumentIsPartOfThePicturesName) {
    struct Case {
        QStringList args;
        const char* file;  // the picture, in the current folder
    };
    const Case cases[] = {
        {{"-style=x.bmp"}, "-style=x.bmp"},
        {{"-stylesheet", "s.bmp"}, "-stylesheet s.bmp"},
        {{"--reverse", "r.bmp"}, "--reverse r.bmp"},
        {{"-platform", "p.bmp"}, "-platform p.bmp"},
        {{"my", "cat.bmp"}, "my cat.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QImage red(32, 32, QImage::Format_RGB32);
        red.fill(QColor(255, 0, 0));
        ASSERT_TRUE(red.save(dir.filePath(QString::fromUtf8(c.file)), "BMP"));

        QProcess probe;
        probe.setWorkingDirectory(dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("TSUBU_PROBE_INI", dir.filePath("tsubu.ini"));
        env.insert("XDG_STATE_HOME", dir.filePath("state"));
        probe.setProcessEnvironment(env);
        probe.start(QStringLiteral(TSUBU_MAIN_PROBE), c.args);
        ASSERT_TRUE(probe.waitForFinished(30000));
        EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();

        const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n');
        EXPECT_TRUE(lines.contains("platform=offscreen")) << lines.join(u'|').toStdString();
        EXPECT_TRUE(lines.contains("TgtPath=" + QDir(dir.path()).canonicalPath()) ||
                    lines.contains("TgtPath=" + dir.path()))
            << lines.join(u'|').toStdString();
        EXPECT_TRUE(lines.contains("TgtFile=" + QString::fromUtf8(c.file)))
            << lines.join(u'|').toStdString();
        EXPECT_TRUE(lines.contains("pixel=ff")) << "the canvas shows the red picture";
    }
}

// A file-size limit (ulimit -f) makes the kernel send SIGXFSZ to a write past it, which would end
// the program and lose the drawing: the program's main() lets the write fail instead, so that
// the save is reported like a full disk.
TEST(CommandLine, AFileSizeLimitFailsTheSaveInsteadOfEndingTheProgram) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString icon = dir.filePath("limited.ico");
    QProcess probe;
    probe.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TSUBU_PROBE_INI", dir.filePath("tsubu.ini"));
    env.insert("TSUBU_PROBE_SAVE", icon);
    probe.setProcessEnvironment(env);
    // Well under the icon's 4286 bytes; the signal as a shell leaves it.
    probe.setChildProcessModifier([] {
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 1000;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_DFL);
    });
    probe.start(QStringLiteral(TSUBU_MAIN_PROBE), {});
    ASSERT_TRUE(probe.waitForFinished(30000));
    ASSERT_EQ(probe.exitStatus(), QProcess::NormalExit)
        << "ended by a signal: " << probe.readAllStandardError().toStdString();
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n');
    EXPECT_TRUE(
        lines.contains("save=" + icon + QStringLiteral(": ファイルのサイズの上限を超えています。")))
        << lines.join(u'|').toStdString();
    EXPECT_FALSE(QFile::exists(icon));
}

}  // namespace

namespace {

// Start-up reads nothing its first frame does not show: the buttons' pictures were drawn when
// the program was built, and Qt's Japanese texts wait for the first dialog.
TEST(CommandLine, StartUpReadsNoSvgAndNoQtTranslations) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess probe;
    probe.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TSUBU_PROBE_INI", dir.filePath("tsubu.ini"));
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(TSUBU_MAIN_PROBE), {});
    ASSERT_TRUE(probe.waitForFinished(30000));
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n');
    EXPECT_TRUE(lines.contains("svg_reads=0")) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines.contains("translations_loaded=0")) << lines.join(u'|').toStdString();
}

}  // namespace
