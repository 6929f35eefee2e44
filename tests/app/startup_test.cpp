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
    EXPECT_EQ(w->picEdit->geometry(), QRect(16, 52, 386, 386));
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
