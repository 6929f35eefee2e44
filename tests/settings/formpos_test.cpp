#include "settings/formpos.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <cmath>
#include <limits>
#include <optional>

#include "editor/twips.h"
#include "settings/ini.h"

// Lets failures print rectangles as x,y wxh.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}
QT_END_NAMESPACE

namespace settings {
namespace {

TEST(ReadNumberTest, ReadsTheNumberAtTheStartOfTheText) {
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"100", 100},        {" -1500", -1500}, {"1e3x", 1000}, {"abc", 0},    {"", 0},
        {"1.5.3", 1.5},      {"+7", 7},         {"\t 42,", 42}, {"7.5", 7.5},  {"-.5", -0.5},
        {"5.", 5},           {".", 0},          {"-", 0},       {"- 5", 0},    {"1e", 1},
        {"1e+2", 100},       {"2E-1", 0.2},     {"1e+", 1},     {"12 34", 12}, {"0x10", 0},
        {"1872,2250", 1872}, {"1e-999", 0},     {"３", 0},  // a full-width digit is not a digit
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(ReadNumber(QString::fromUtf8(c.text)), c.expected) << '"' << c.text << '"';
    }
}

TEST(ReadNumberTest, ANumberTooLargeForADoubleIsAnInfinity) {
    EXPECT_EQ(ReadNumber(u"1e999"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(ReadNumber(u"-1e999"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(ReadNumber(QString(400, u'9')), std::numeric_limits<double>::infinity());
    EXPECT_EQ(ReadNumber(QStringLiteral("0.") + QString(400, u'0') + QStringLiteral("1")), 0.0);
    EXPECT_EQ(ReadNumber(QStringLiteral("0.") + QString(400, u'0') + QStringLiteral("1e800")),
              std::numeric_limits<double>::infinity());
}

TEST(FormatSingleTest, WritesTheShortestFormThatReadsBack) {
    struct Case {
        float value;
        const char* expected;
    };
    const Case cases[] = {
        {1872.f, "1872"},
        {7.5f, "7.5"},
        {-1500.f, "-1500"},
        {0.f, "0"},
        {12000.f, "12000"},
        {0.1f, "0.1"},
        {2250.f, "2250"},
        // Large and small numbers too are plain decimals, never "3e+06" or "1e-07".
        {3e6f, "3000000"},
        {-2.5e8f, "-250000000"},
        {1e10f, "10000000000"},
        {1e-7f, "0.0000001"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatSingle(c.value), c.expected);
        EXPECT_EQ(float(ReadNumber(FormatSingle(c.value))), c.value);
    }
}

TEST(TwipsTest, FifteenTwipsToAPixelRoundedToTheNearestOnBothSidesOfZero) {
    struct Case {
        double twips;
        int pixels;
    };
    const Case cases[] = {{15, 1},   {7, 0},    {8, 1},    {100, 7}, {-1500, -100},
                          {-22, -1}, {-23, -2}, {22.5, 2}, {0, 0},   {-60, -4},
                          {-52, -3}, {-53, -4}, {-7, 0},   {-8, -1}, {-22.5, -2}};
    for (const Case& c : cases) EXPECT_EQ(editor::TwipsToPixels(c.twips), c.pixels) << c.twips;
    EXPECT_EQ(editor::PixelsToTwips(-100), -1500);
}

TEST(PlacementValueTest, WritesLeftTopWidthHeightInTwipsAsPlainDecimals) {
    EXPECT_EQ(PlacementValue(QRect(200, 150, 400, 300)), "3000,2250,6000,4500");
    EXPECT_EQ(PlacementValue(QRect(-100, 0, 1, 1)), "-1500,0,15,15");
    EXPECT_EQ(PlacementValue(QRect(200000, -200000, 1, 1)), "3000000,-3000000,15,15");
}

TEST(SizeOnlyValueTest, KeepsTheStoredLeftAndTopExactlyAndWritesTheNewSize) {
    const std::pair<const char*, const char*> cases[] = {
        {"1500,1500,7500,7800", "1500,1500,7200,7650"},
        {"100", "100,,7200,7650"},
        {"", ",,7200,7650"},
        {" abc,1e3x,1,1,99", " abc,1e3x,7200,7650"},
        {"1000000000,-1500", "1000000000,-1500,7200,7650"},
    };
    for (const auto& [stored, expected] : cases) {
        EXPECT_EQ(SizeOnlyValue(QString::fromUtf8(stored), QSize(480, 510)), expected) << stored;
    }
}

const QRect kScreen(0, 0, 800, 600);  // 12000 x 9000 twips
const QRect kWindow(10, 20, 400, 300);

TEST(RestoredPlacementTest, AppliesTheStoredNumbersOneAfterTheOther) {
    struct Case {
        const char* value;
        QRect screen;
        QRect expected;
    };
    const Case cases[] = {
        // Nothing stored: centred, size kept.
        {"", kScreen, QRect(200, 150, 400, 300)},
        {"", QRect(100, 50, 801, 601), QRect(300, 200, 400, 300)},
        {"3000,2250,6000,4500", kScreen, QRect(200, 150, 400, 300)},
        {"100", kScreen, QRect(7, 20, 400, 300)},
        {"100,,500", kScreen, QRect(7, 20, 33, 300)},
        // Beyond the screen width: centred at the present size, then top, width, height apply.
        {"12001,1500,3000,1500", kScreen, QRect(200, 100, 200, 100)},
        {"12001", QRect(100, 50, 800, 600), QRect(300, 200, 400, 300)},
        // Equal to the screen width is not beyond it.
        {"12000,1500,3000,1500", kScreen, QRect(800, 100, 200, 100)},
        {"-1500", kScreen, QRect(-100, 20, 400, 300)},
        {"1500,90000", kScreen, QRect(100, 6000, 400, 300)},
        {"abc,1e3x,,", kScreen, QRect(0, 67, 400, 300)},
        {" ", kScreen, QRect(0, 20, 400, 300)},  // a blank part is not empty: it reads as 0
        {",,,", kScreen, kWindow},
        {"1500,1500,3000,1500,99", kScreen, QRect(100, 100, 200, 100)},
        {"1500,1500,7,7", kScreen, QRect(100, 100, 1, 1)},  // less than a pixel is one pixel
        // A number the window refuses ends the restoring; the numbers after it are left out.
        {"1500,1500,-3000,1500", kScreen, QRect(100, 100, 400, 300)},
        {"1500,1500,0,1500", kScreen, QRect(100, 100, 400, 300)},
        {"1500,1500,3000,-1", kScreen, QRect(100, 100, 200, 300)},
        {"1500,1500,abc,1500", kScreen, QRect(100, 100, 400, 300)},
        // However large a left beyond the screen width is, it centres the window.
        {"1000000000,1500", kScreen, QRect(200, 100, 400, 300)},
        {"3e12,1500,3000,1500", kScreen, QRect(200, 100, 200, 100)},
        {"1e999,1500", kScreen, QRect(200, 100, 400, 300)},
        // A position or size beyond what a window can hold is the farthest or largest it can.
        {"-1000000000,1500", kScreen, QRect(-16777215, 100, 400, 300)},
        {"-1e999,1500", kScreen, QRect(-16777215, 100, 400, 300)},
        {"1500,1e30,3000", kScreen, QRect(100, 16777215, 200, 300)},
        {"1500,-1e30,3000", kScreen, QRect(100, -16777215, 200, 300)},
        {"1500,1500,1e30,1500", kScreen, QRect(100, 100, 16777215, 100)},
        {"0,0,251658225,251658225", kScreen, QRect(0, 0, 16777215, 16777215)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RestoredPlacement(c.value, kWindow, c.screen), c.expected)
            << '"' << c.value << '"';
    }
}

TEST(FitToScreensTest, KeepsTheTitleStripOnAScreenAndTheSizeWhole) {
    const QRect left(-1920, 0, 1920, 1080);
    const QRect right(800, 0, 800, 600);
    struct Case {
        const char* what;
        QRect window;
        QList<QRect> screens;
        QSize minimum = QSize(0, 0);  // none
        QRect expected;
    };
    const Case cases[] = {
        {.what = "partly off the left edge",
         .window = QRect(-100, 20, 400, 300),
         .screens = {kScreen},
         .expected = QRect(-100, 20, 400, 300)},
        {.what = "entirely left of the screen",
         .window = QRect(-1000, 20, 400, 300),
         .screens = {kScreen},
         .expected = QRect(200, 150, 400, 300)},
        {.what = "one pixel of the strip shows",
         .window = QRect(799, 599, 400, 300),
         .screens = {kScreen},
         .expected = QRect(799, 599, 400, 300)},
        {.what = "right of the screen",
         .window = QRect(800, 100, 200, 100),
         .screens = {kScreen},
         .expected = QRect(300, 250, 200, 100)},
        {.what = "far below",
         .window = QRect(100, 6000, 400, 300),
         .screens = {kScreen},
         .expected = QRect(200, 150, 400, 300)},
        {.what = "the strip just above the screen",
         .window = QRect(0, -40, 400, 300),
         .screens = {kScreen},
         .expected = QRect(200, 150, 400, 300)},
        {.what = "the strip's last row on the screen",
         .window = QRect(0, -39, 400, 300),
         .screens = {kScreen},
         .expected = QRect(0, -39, 400, 300)},
        {.what = "the body shows but the strip is above",
         .window = QRect(0, -100, 400, 300),
         .screens = {kScreen},
         .expected = QRect(200, 150, 400, 300)},
        {.what = "the strip on a screen left of the primary",
         .window = QRect(-1500, 100, 400, 300),
         .screens = {kScreen, left},
         .expected = QRect(-1500, 100, 400, 300)},
        {.what = "left of both screens",
         .window = QRect(-2500, 100, 400, 300),
         .screens = {kScreen, left},
         .expected = QRect(200, 150, 400, 300)},
        {.what = "on the second screen",
         .window = QRect(800, 100, 200, 100),
         .screens = {kScreen, right},
         .expected = QRect(800, 100, 200, 100)},
        {.what = "below the shorter screen of two",
         .window = QRect(900, 700, 200, 100),
         .screens = {kScreen, right},
         .expected = QRect(300, 250, 200, 100)},
        {.what = "no screens known",
         .window = QRect(900, 700, 200, 100),
         .screens = {},
         .expected = QRect(900, 700, 200, 100)},
        // The size: never larger than the screen the strip is on, never under the minimum.
        {.what = "larger than the screen",
         .window = QRect(0, 0, 16777215, 16777215),
         .screens = {kScreen},
         .expected = QRect(0, 0, 800, 600)},
        {.what = "larger than the second screen",
         .window = QRect(900, 10, 1000, 1000),
         .screens = {kScreen, right},
         .expected = QRect(900, 10, 800, 600)},
        {.what = "larger than the screen on the left",
         .window = QRect(-1900, 10, 2000, 2000),
         .screens = {kScreen, left},
         .expected = QRect(-1900, 10, 1920, 1080)},
        {.what = "a pixel",
         .window = QRect(100, 100, 1, 1),
         .screens = {kScreen},
         .minimum = QSize(476, 502),
         .expected = QRect(100, 100, 476, 502)},
        {.what = "under the minimum one way",
         .window = QRect(100, 100, 600, 10),
         .screens = {kScreen},
         .minimum = QSize(476, 502),
         .expected = QRect(100, 100, 600, 502)},
        {.what = "a minimum beyond the screen",
         .window = QRect(0, 0, 10, 10),
         .screens = {kScreen},
         .minimum = QSize(900, 700),
         .expected = QRect(0, 0, 800, 600)},
        // Made narrower, the strip no longer reaches the screen: centred on the primary.
        {.what = "shrunk off the screen",
         .window = QRect(-1000, 0, 1200, 300),
         .screens = {kScreen},
         .expected = QRect(0, 150, 800, 300)},
        {.what = "off every screen and too large",
         .window = QRect(5000, 5000, 2000, 50),
         .screens = {kScreen, right},
         .expected = QRect(0, 275, 800, 50)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FitToScreens(c.window, 40, c.minimum, c.screens, kScreen), c.expected) << c.what;
    }
}

QApplication& App() {
    static int argc = 1;
    static char name[] = "settings_tests";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Only computes the path; nothing is written beside the test program.
TEST(IniPathTest, TheRealFileIsNamedAfterTheExecutableBesideIt) {
    App();
    SetIniPathForTesting(QString());
    EXPECT_EQ(IniPath(), QCoreApplication::applicationDirPath() + "/settings_tests.ini");
}

// The offscreen platform's single screen (Qt 6.4 makes it 800x800, 12000 twips each way); the
// expected rectangles below rely on it.
const QRect kOffscreen(0, 0, 800, 800);
constexpr int kTitle = 40;  // the title strip at the top of the window

// A frameless window like the editor's, with the settings file in a folder of its own.
class FormPosTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { App(); }

    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        SetIniPathForTesting(File());
        ASSERT_EQ(QGuiApplication::screens().size(), 1);
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), kOffscreen);
        window_.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        window_.setGeometry(kWindow);
    }
    void TearDown() override {
        SetIniPathForTesting(QString());
        SetPlatformPlacesWindowsForTesting(std::nullopt);
    }

    QString File() const { return dir_.filePath(QStringLiteral("tsubu.ini")); }

    QByteArray FileContent() const {
        QFile file(File());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return file.readAll();
    }

    QTemporaryDir dir_;
    QWidget window_;
};

TEST_F(FormPosTest, FirstRunCentresTheWindowAndShutdownCreatesTheFile) {
    ASSERT_FALSE(QFile::exists(File()));
    LoadFormPos(window_, "Main", kTitle);
    EXPECT_EQ(window_.frameGeometry(), QRect(200, 250, 400, 300));
    SaveFormPos(window_, "Main");
    EXPECT_EQ(FileContent(), QByteArray("[Windows]\nMain=3000,3750,6000,4500\n"));
}

TEST_F(FormPosTest, RestoresTheStoredPlacementAndKeepsTheWindowReachable) {
    struct Case {
        const char* value;
        QRect expected;
    };
    const Case cases[] = {
        {"100", QRect(7, 20, 400, 300)},
        {"100,,500", QRect(7, 20, 33, 300)},
        {"1845,2250,4500,3000", QRect(123, 150, 300, 200)},
        // Beyond the screen width: centred, then the stored top, width and height.
        {"12001,1500,3000,1500", QRect(200, 100, 200, 100)},
        // Equal to the screen width: applied, which leaves nothing on the only screen, so the
        // window is centred at its new size.
        {"12000,1500,3000,1500", QRect(300, 350, 200, 100)},
        {"-1500", QRect(-100, 20, 400, 300)},       // partly visible: as stored
        {"-15000", QRect(200, 250, 400, 300)},      // entirely off the screen
        {"1500,90000", QRect(200, 250, 400, 300)},  // far below the screen
        {"abc,1e3x,,", QRect(0, 67, 400, 300)},
        {"1500,1500,-3000,1500", QRect(100, 100, 400, 300)},  // stops at the negative width
        // However far right, the left centres the window; the stored top still applies.
        {"1000000000,1500", QRect(200, 100, 400, 300)},
        {"1e999,1500,3000,1500", QRect(200, 100, 200, 100)},  // centred at the present size
        // The body would show, but the strip that moves the window would not.
        {"1500,-1500", QRect(200, 250, 400, 300)},
        {"1500,-585", QRect(100, -39, 400, 300)},  // its last row shows
        {"-1000000000,1500", QRect(200, 250, 400, 300)},
        // No larger than the screen, whatever is stored.
        {"0,0,251658225,251658225", QRect(0, 0, 800, 800)},
        {"0,0,1e30,3000", QRect(0, 0, 800, 200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        window_.setGeometry(kWindow);
        ASSERT_TRUE(SettingWrite("Windows", "Main", c.value));
        LoadFormPos(window_, "Main", kTitle);
        EXPECT_EQ(window_.frameGeometry(), c.expected);
    }
}

TEST_F(FormPosTest, AStoredPlacementComesBackInTheNextRun) {
    window_.setGeometry(123, 45, 321, 210);
    SaveFormPos(window_, "Main");
    EXPECT_EQ(SettingRead("Windows", "Main"), "1845,675,4815,3150");

    QWidget next;
    next.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    next.setGeometry(kWindow);
    LoadFormPos(next, "Main", kTitle);
    EXPECT_EQ(next.frameGeometry(), QRect(123, 45, 321, 210));
}

TEST_F(FormPosTest, OtherKeysAndSectionsOfTheFileSurviveASave) {
    ASSERT_TRUE(SettingWrite("Windows", "Other", "1,2,3,4"));
    ASSERT_TRUE(SettingWrite("Colors", "Left", "0"));
    SaveFormPos(window_, "Main");
    EXPECT_EQ(FileContent(),
              QByteArray("[Windows]\nOther=1,2,3,4\nMain=150,300,6000,4500\n\n[Colors]\nLeft=0\n"));
}

// Where the platform keeps window positions to itself (Wayland), only the size is restored and
// stored; the stored position stays as it was for the next run under a platform that has one.
TEST_F(FormPosTest, WithoutPlacementOnlyTheSizeIsRestoredAndStored) {
    SetPlatformPlacesWindowsForTesting(false);
    ASSERT_TRUE(SettingWrite("Windows", "Main", "1500,3000,7500,7800"));
    LoadFormPos(window_, "Main", kTitle);
    EXPECT_EQ(window_.frameGeometry(), QRect(kWindow.topLeft(), QSize(500, 520)));

    // Where Qt says the window is does not matter; its size does.
    window_.setGeometry(0, 0, 480, 510);
    SaveFormPos(window_, "Main");
    EXPECT_EQ(SettingRead("Windows", "Main"), "1500,3000,7200,7650");

    SetPlatformPlacesWindowsForTesting(true);
    LoadFormPos(window_, "Main", kTitle);
    EXPECT_EQ(window_.frameGeometry(), QRect(100, 200, 480, 510));
}

TEST_F(FormPosTest, WithoutPlacementAFirstRunStoresNoPosition) {
    SetPlatformPlacesWindowsForTesting(false);
    LoadFormPos(window_, "Main", kTitle);
    EXPECT_EQ(window_.frameGeometry(), kWindow);
    SaveFormPos(window_, "Main");
    EXPECT_EQ(FileContent(), QByteArray("[Windows]\nMain=,,6000,4500\n"));
}

TEST_F(FormPosTest, OnlyWaylandKeepsPositionsToItself) {
    ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
    EXPECT_TRUE(PlatformPlacesWindows());
    SetPlatformPlacesWindowsForTesting(false);
    EXPECT_FALSE(PlatformPlacesWindows());
}

// The offscreen platform maximises a window to the screen's available area, so this is a real
// maximised window, not a stand-in.
TEST_F(FormPosTest, AMaximisedWindowStoresItsNormalPlacement) {
    window_.setGeometry(50, 60, 300, 200);
    window_.show();
    window_.showMaximized();
    QCoreApplication::processEvents();
    ASSERT_TRUE(window_.isMaximized());
    ASSERT_NE(window_.frameGeometry(), QRect(50, 60, 300, 200));
    SaveFormPos(window_, "Main");
    EXPECT_EQ(SettingRead("Windows", "Main"), "750,900,4500,3000");
}

}  // namespace
}  // namespace settings
