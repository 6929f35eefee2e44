#include "resources/pictures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <memory>
#include <ostream>
#include <string>

#include "resources/drawn.h"

// Readable parameter names in test output.
void PrintTo(const QString& text, std::ostream* out) {
    *out << text.toStdString();
}

namespace {

// QPixmap needs a GUI application; the offscreen platform is enough.
class GuiEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "pictures_test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QGuiApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

  private:
    std::unique_ptr<QGuiApplication> app_;
};
[[maybe_unused]] ::testing::Environment* const kGui =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

QImage Render(const QString& name, QSize size, qreal ratio = 1.0) {
    return resources::Picture(name, size, ratio).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The smallest rectangle holding every pixel that is not fully transparent.
QRect VisibleBounds(const QImage& image) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0) bounds |= QRect(x, y, 1, 1);
    return bounds;
}

int VisiblePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0) ++count;
    return count;
}

std::string TestName(const ::testing::TestParamInfo<QString>& info) {
    return info.param.toStdString();
}

class EveryPicture : public ::testing::TestWithParam<QString> {};

TEST_P(EveryPicture, IsAValidSvgInTheResources) {
    const QString path = resources::Path(GetParam());
    ASSERT_FALSE(path.isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().trimmed().startsWith("<svg"));
    QSvgRenderer renderer(path);
    ASSERT_TRUE(renderer.isValid());
    EXPECT_EQ(resources::NaturalSize(GetParam()), renderer.defaultSize());
}

TEST_P(EveryPicture, DrawsAVisiblePictureAtOneAndTwoTimes) {
    const QSize logical(32, 32);
    QRect boundsAtOne;
    for (qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QPixmap pixmap = resources::Picture(GetParam(), logical, ratio);
        ASSERT_FALSE(pixmap.isNull());
        EXPECT_EQ(pixmap.size(), logical * ratio);
        EXPECT_EQ(pixmap.devicePixelRatio(), ratio);
        EXPECT_EQ(pixmap.deviceIndependentSize(), QSizeF(logical));

        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        // More than a speck: a drawing lost outside its view box leaves next to nothing.
        EXPECT_GT(VisiblePixels(image), image.width() * image.height() / 20);

        const QRect bounds = VisibleBounds(image);
        if (ratio == 1.0) {
            boundsAtOne = bounds;
        } else {
            // The dense picture is the same drawing, not shifted or cropped.
            const QRect expected(boundsAtOne.topLeft() * 2, boundsAtOne.size() * 2);
            EXPECT_LE((bounds.topLeft() - expected.topLeft()).manhattanLength(), 2);
            EXPECT_LE((bounds.bottomRight() - expected.bottomRight()).manhattanLength(), 2);
        }
    }
}

TEST_P(EveryPicture, IconOffersTheNaturalSizeAtOneAndTwoTimes) {
    const QIcon icon = resources::Icon(GetParam());
    ASSERT_FALSE(icon.isNull());
    const QSize natural = resources::NaturalSize(GetParam());
    EXPECT_TRUE(icon.availableSizes().contains(natural));
    EXPECT_TRUE(icon.availableSizes().contains(natural * 2));
    EXPECT_FALSE(icon.pixmap(natural).isNull());
}

// The pictures come from Qt's svg image plugin, so that the program need not link the SVG
// library: they are the pixels the renderer itself draws, fitted and centred in whole pixels.
TEST_P(EveryPicture, IsWhatTheSvgRendererDrawsAtEverySize) {
    QSvgRenderer renderer(resources::Path(GetParam()));
    ASSERT_TRUE(renderer.isValid());
    for (const QSize size : {QSize(16, 16), QSize(28, 28), QSize(32, 32), QSize(43, 23),
                             QSize(64, 64), QSize(86, 46), QSize(40, 24)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        QImage expected(size, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        const QSize fitted = renderer.defaultSize().scaled(size, Qt::KeepAspectRatio);
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRect(QPoint((size.width() - fitted.width()) / 2,
                                               (size.height() - fitted.height()) / 2),
                                        fitted));
        painter.end();
        EXPECT_EQ(resources::Drawing(GetParam(), size), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, EveryPicture, ::testing::ValuesIn(resources::Names()), TestName);

// A drawing added to the folder but not to the resource list would never reach a button.
TEST(PictureList, MatchesTheDrawingsInTheSourceFolder) {
    QStringList files;
    for (const QString& file : QDir(TSUBU_PICTURES_DIR).entryList({"*.svg"}, QDir::Files))
        files << file.chopped(4);  // without ".svg"
    ASSERT_FALSE(files.isEmpty()) << TSUBU_PICTURES_DIR;
    files.sort();
    EXPECT_EQ(resources::Names(), files);
}

TEST(Picture, UnknownNamesGiveNothing) {
    for (const QString& name :
         {QString(), QString("nothing"), QString("tool_pencil.svg"),
          QString("../pictures/tool_pencil"), QString(":/pictures/tool_pencil.svg")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(resources::Path(name).isEmpty());
        EXPECT_TRUE(resources::NaturalSize(name).isEmpty());
        EXPECT_TRUE(resources::Picture(name, QSize(32, 32)).isNull());
        EXPECT_TRUE(resources::Icon(name).isNull());
    }
}

TEST(Picture, EmptySizeGivesNothing) {
    EXPECT_TRUE(resources::Picture("tool_pencil", QSize(0, 32)).isNull());
    EXPECT_TRUE(resources::Picture("tool_pencil", QSize(32, 32), 0.0).isNull());
}

TEST(Picture, HotPicturesDifferFromNormalOnes) {
    const struct {
        const char* normal;
        const char* hot;
    } pairs[] = {{"save_off", "save_on"}, {"close_off", "close_on"}};
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.hot);
        const QSize size = resources::NaturalSize(pair.normal);
        ASSERT_EQ(resources::NaturalSize(pair.hot), size);
        EXPECT_NE(Render(pair.normal, size), Render(pair.hot, size));
    }
}

TEST(Picture, SaveButtonHasItsOwnShape) {
    EXPECT_EQ(resources::NaturalSize("save_off"), QSize(43, 23));
    EXPECT_EQ(resources::NaturalSize("tool_pencil"), QSize(32, 32));
    // Asked for a square, the wide picture keeps its aspect and sits in the middle.
    const QImage square = Render("save_off", QSize(86, 86));
    const QRect bounds = VisibleBounds(square);
    EXPECT_GE(bounds.top(), (86 - 46) / 2);
    EXPECT_LE(bounds.bottom(), (86 + 46) / 2);
    EXPECT_GT(bounds.width(), 60);
}

// Pictures made only of upright shapes on the pixel grid: any partly covered pixel is a blurred
// edge.
TEST(Picture, GridAlignedPicturesHaveNoBlurredEdges) {
    for (const char* name :
         {"tool_rect", "tool_rectfill", "tool_dither_red_yellow", "tool_dither_red_face"}) {
        for (qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(ratio));
            const QImage image = Render(name, QSize(32, 32), ratio);
            int blurred = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const int alpha = qAlpha(image.pixel(x, y));
                    if (alpha != 0 && alpha != 255) ++blurred;
                }
            EXPECT_EQ(blurred, 0);
        }
    }
}

// The dither buttons show the very colours their tools paint, red in the first cell.
TEST(Picture, DitherPicturesShowTheirToolsColours) {
    const struct {
        const char* name;
        QRgb second;
    } cases[] = {{"tool_dither_red_yellow", qRgb(255, 255, 0)},
                 {"tool_dither_red_face", qRgb(240, 240, 240)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = Render(c.name, QSize(32, 32));
        // Cells are 4 pixels wide from (4, 4); sample their middles.
        EXPECT_EQ(image.pixel(6, 6), qRgb(255, 0, 0));
        EXPECT_EQ(image.pixel(10, 6), c.second);
        EXPECT_EQ(image.pixel(6, 10), c.second);
        EXPECT_EQ(image.pixel(10, 10), qRgb(255, 0, 0));
    }
}

// The pictures drawn at build time are the very pixels the SVG gives now, and Picture() hands
// them out at those sizes without reading an SVG; other sizes are still drawn.
TEST(Picture, SizesDrawnAtBuildTimeAreTheSvgsOwnPixels) {
    ASSERT_GT(resources::detail::kDrawnCount, 0u);
    for (std::size_t i = 0; i < resources::detail::kDrawnCount; ++i) {
        const resources::detail::Drawn& d = resources::detail::kDrawn[i];
        const QString name = QString::fromLatin1(d.name);
        const QSize size(d.width, d.height);
        SCOPED_TRACE(std::string(d.name) + " " + std::to_string(d.width) + "x" +
                     std::to_string(d.height));
        const int before = resources::SvgWork();
        const QImage shown = resources::Picture(name, size).toImage();
        EXPECT_EQ(resources::SvgWork(), before);
        const QImage drawn = resources::Drawing(name, size);
        ASSERT_FALSE(drawn.isNull());
        EXPECT_EQ(shown.convertToFormat(drawn.format()), drawn);
    }
    const int before = resources::SvgWork();
    EXPECT_FALSE(resources::Picture("tool_pencil", QSize(40, 40)).isNull());
    EXPECT_GT(resources::SvgWork(), before);
}

// Every picture's natural size is known without reading its SVG.
TEST(Picture, NaturalSizesNeedNoSvg) {
    const QStringList names = resources::Names();
    const int before = resources::SvgWork();
    for (const QString& name : names) EXPECT_FALSE(resources::NaturalSize(name).isEmpty());
    EXPECT_EQ(resources::SvgWork(), before);
    EXPECT_EQ(resources::NaturalSize("app_icon"), resources::SvgNaturalSize("app_icon"));
}

}  // namespace
