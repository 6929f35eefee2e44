#include <gtest/gtest.h>

#include <QImageReader>
#include <optional>

#include "files/loadimage.h"
#include "loadfixture.h"
#include "picture/import.h"
#include "picture/kinds.h"
#include "support/giffixture.h"
#include "support/jpegfixture.h"
#include "support/kindfixture.h"
#include "support/photo.h"
#include "support/pictures.h"

// Every kind of the table loaded onto the canvas: under its extension in any case, whole and
// untidy files, and within the budgets whatever the reader's allocation limit.
namespace {

using editor::RGB;
using load_test::Blocks;
using load_test::ImportTest;
using load_test::kMarker;
using picture_test::GifBytes;
using picture_test::Jpg;
using picture_test::OneColourGif;
using picture_test::Sample;
using picture_test::StrayJpg;
using picture_test::WithoutClosingSubBlock;
using testing_support::Encoded;
using testing_support::PhotoLike;

// ---- The kinds table -------------------------------------------------------------------------

// Every kind of the table loads under its extension in any case, its check passes it whole and
// refuses it cut, and the bytes of every other kind under its name are refused.
TEST_F(ImportTest, EveryKindInTheTableLoadsAndIsChecked) {
    const auto kinds = picture::PictureKinds();
    ASSERT_FALSE(kinds.empty());
    // Loads into a fresh canvas (an icon stays its background) and gives what it shows at (1, 1).
    const auto shown = [&](const QString& name, QString* error = nullptr) -> std::optional<qint64> {
        editor::IcoEditor fresh;
        fresh.picTarget.SetBackColor(kMarker);
        const bool loaded = files::LoadImageFile(fresh, dir.path(), name, error);
        EXPECT_EQ(loaded, fresh.picTarget.Point(1, 1) != kMarker) << name.toStdString();
        if (!loaded) return std::nullopt;
        return fresh.picTarget.Point(1, 1);
    };
    for (const picture::PictureKind& kind : kinds) {
        const QString extension = QString::fromLatin1(kind.extension);
        const QByteArray sample = Sample(extension);
        ASSERT_FALSE(sample.isEmpty()) << "no sample of " << kind.extension;
        EXPECT_EQ(picture::FindPictureKind(QStringLiteral("a.") + extension.toUpper()), &kind);
        EXPECT_FALSE(kind.MimeTypes().isEmpty()) << kind.extension;

        QString error;
        EXPECT_TRUE(shown(Write(QStringLiteral("p.") + extension.toUpper(), sample), &error))
            << kind.extension << ": " << error.toStdString();

        EXPECT_TRUE(picture::CheckWholePicture(extension, sample).has_value()) << kind.extension;
        EXPECT_FALSE(
            picture::CheckWholePicture(extension, sample.left(sample.size() / 2)).has_value())
            << kind.extension;

        for (const picture::PictureKind& other : kinds) {
            if (&other == &kind) continue;
            const QString name = Write(QStringLiteral("q.") + extension,
                                       Sample(QString::fromLatin1(other.extension)));
            EXPECT_FALSE(shown(name)) << other.extension << " bytes as " << kind.extension;
        }
    }
    // A picture Qt reads, of a kind the table does not hold, is refused under its own name.
    const picture_test::UnreadKind unread = picture_test::NotATableKind();
    EXPECT_FALSE(shown(Write(QStringLiteral("a.") + QLatin1String(unread.extension),
                             Encoded(testing_support::Solid(8, 8, 0xff3040c0u), unread.format))))
        << unread.extension;
}

// The good files the bad ones are cut from load, so the failures above are the damage's doing:
// each kind's from its fixture.
TEST_F(ImportTest, UndamagedFixturesLoad) {
    for (const picture::PictureKind& kind : picture::PictureKinds()) {
        const picture_test::KindFixture* fixture = picture_test::FixtureOf(kind.extension);
        ASSERT_NE(fixture, nullptr) << kind.extension;
        EXPECT_TRUE(
            Load(Write(QStringLiteral("good.") + QLatin1String(kind.extension), fixture->whole())))
            << kind.extension;
    }
}

// ---- Files that decoders read although they are not quite by the book -----------------------

// Stray bytes between a JPEG's segments and a GIF image without its closing empty sub-block
// (with or without the trailer): the picture is all there, and it shows as the tidy file does.
TEST_F(ImportTest, UntidyButWholeFilesShowWhatTheyDecodeTo) {
    const QByteArray gif = GifBytes(Blocks(64, 48));
    const QByteArray unclosed = WithoutClosingSubBlock(gif);
    struct Row {
        const char* name;
        QByteArray tidy, untidy;
    };
    const Row rows[] = {
        {"a.jpg", Jpg(), StrayJpg()},
        {"a.gif", gif, unclosed},
        {"b.gif", gif, unclosed.left(unclosed.size() - 1)},
    };
    for (const Row& row : rows) {
        const QString name = QString::fromLatin1(row.name);
        ed.picTarget.Cls();
        ASSERT_TRUE(Load(Write(name, row.tidy))) << row.name;
        const QImage tidy = ed.picTarget.Image();
        ed.picTarget.Cls();
        QString error;
        ASSERT_TRUE(Load(Write(name, row.untidy), &error)) << row.name << error.toStdString();
        EXPECT_EQ(ed.picTarget.Image(), tidy) << row.name;
        EXPECT_NE(Pixel(16, 16), kMarker) << row.name;
    }
}

// Qt's decoders refuse an image over the reader's allocation limit; a picture within the
// budgets loads whatever that limit is, and the limit is as it was afterwards. The JPEG is
// decoded at 1/2 (its decode still 3.7 MB), the GIF whole (4 MB), the bitmap in strips.
TEST_F(ImportTest, PictureWithinTheBudgetsLoadsWhateverTheReadersAllocationLimit) {
    const QString jpg = Write(QStringLiteral("photo.jpg"), Encoded(PhotoLike(2400, 1600), "jpg"));
    const QString gif =
        Write(QStringLiteral("photo.gif"), OneColourGif(1000, 1000, qRgb(0, 0, 255)));
    const QString bmp = Write(QStringLiteral("photo.bmp"), Encoded(PhotoLike(1000, 1000), "bmp"));
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(2);  // megabytes
    const std::optional<picture::ImportedPicture> photo = files::DecodeImageFile(dir.path(), jpg);
    const std::optional<picture::ImportedPicture> drawing = files::DecodeImageFile(dir.path(), gif);
    const bool bitmapLoaded = Load(bmp);
    const int limitAfter = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(limit);

    ASSERT_TRUE(photo.has_value());
    EXPECT_EQ(photo->size, QSize(2400, 1600));
    EXPECT_EQ(photo->scale, 2);
    EXPECT_EQ(photo->image.size(), QSize(1200, 800));
    ASSERT_TRUE(drawing.has_value());
    EXPECT_EQ(drawing->image.size(), QSize(1000, 1000));
    EXPECT_TRUE(bitmapLoaded);
    EXPECT_NE(Pixel(16, 16), kMarker);
    EXPECT_EQ(limitAfter, 2);
}

}  // namespace
