#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include "app/japanesefont.h"

namespace {

const QStringList kAsked{"メイリオ", "Noto Sans CJK JP", "IPAexGothic", "IPAGothic"};

// Texts the window shows, drawn in a font.
QImage Drawn(const QFont& font) {
    QImage image(240, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font);
    p.drawText(image.rect(), Qt::AlignLeft,
               QStringLiteral("透明 開く 上書き保存 名前をつけて保存"));
    return image;
}

// Asking only for the families installed here picks the font the whole list picks, and draws
// the same pixels.
TEST(JapaneseFont, AsksForTheInstalledFamiliesInOrderAndDrawsAsTheWholeListDoes) {
    QStringList installed;
    for (const QString& family : kAsked)
        if (QFontDatabase::hasFamily(family)) installed << family;
    ASSERT_FALSE(installed.isEmpty()) << "the test needs one of the Japanese fonts";
    const QFont font = app::JapaneseFont();
    EXPECT_EQ(font.families(), installed);
    EXPECT_EQ(font.pointSizeF(), 9.17);

    QFont whole(kAsked.first());
    whole.setFamilies(kAsked);
    whole.setPointSizeF(9.17);
    EXPECT_EQ(QFontInfo(font).family(), QFontInfo(whole).family());
    EXPECT_EQ(Drawn(font), Drawn(whole));
}

}  // namespace
