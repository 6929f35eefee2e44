#include "picture/kinds.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <string_view>
#include <utility>

#include "support/bmpfixture.h"
#include "support/damagedfiles.h"
#include "support/giffixture.h"
#include "support/icofixture.h"
#include "support/jpegfixture.h"
#include "support/photo.h"
#include "support/pictures.h"
#include "support/picturesamples.h"

namespace {

using picture::ImageKind;
using picture_test::Bmp;
using picture_test::BmpFile;
using picture_test::Gif;
using picture_test::GifBytes;
using picture_test::Jpg;
using picture_test::StrayJpg;
using picture_test::WithFrameSize;
using picture_test::WithoutClosingSubBlock;
using testing_support::Noise256;
using testing_support::PhotoLike;
using testing_support::Solid;

TEST(ImageKind, IsTheLastExtensionInLowerCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"Photo.JPG", "jpg"},   {"archive.tar.bmp", "bmp"},
        {"bmp", "bmp"},         {"readme", "readme"},
        {"photo.jpeg", "jpeg"}, {"Icon.Ico", "ico"},
        {"README", "readme"},   {"name.", ""},
        {".gif", "gif"},        {"a b.c d.GIF", "gif"},
    };
    for (const auto& [file, kind] : cases) {
        SCOPED_TRACE(file);
        EXPECT_EQ(ImageKind(QString::fromUtf8(file)), QString::fromUtf8(kind));
    }
}

// The desktop entry offers the editor for exactly the MIME types of the kinds it reads.
TEST(PictureKinds, DesktopEntryNamesTheTablesMimeTypes) {
    QFile file(QStringLiteral(TSUBU_DESKTOP_FILE));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << TSUBU_DESKTOP_FILE;
    QStringList entry;
    int lines = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.startsWith("MimeType=")) continue;
        ++lines;
        entry = QString::fromUtf8(line.mid(9)).split(u';', Qt::SkipEmptyParts);
    }
    ASSERT_EQ(lines, 1);
    QStringList table;
    for (const picture::PictureKind& kind : picture::PictureKinds()) table += kind.MimeTypes();
    entry.sort();
    table.sort();
    EXPECT_EQ(entry, table);
    EXPECT_EQ(table.removeDuplicates(), 0);
}

// Every kind of the table has its sample, and every sample is a whole file of a kind of the
// table: a new kind is not done until its sample is written.
TEST(PictureKinds, EveryKindHasExactlyOneWholeSample) {
    const auto samples = picture_test::PictureSamples();
    for (const picture::PictureKind& kind : picture::PictureKinds()) {
        const auto rows = std::count_if(samples.begin(), samples.end(), [&](const auto& sample) {
            return std::string_view(sample.extension) == kind.extension;
        });
        EXPECT_EQ(rows, 1) << kind.extension;
    }
    for (const picture_test::PictureSample& sample : samples) {
        const QString extension = QString::fromLatin1(sample.extension);
        EXPECT_NE(picture::FindPictureKind(QStringLiteral("a.") + extension), nullptr)
            << "a sample of no kind: " << sample.extension;
        EXPECT_TRUE(picture::CheckWholePicture(extension, sample.write()).has_value())
            << sample.extension;
    }
}

// ---- The completeness check ------------------------------------------------------------------

// Every cut of a picture file is noticed, wherever it falls, up to what a whole picture may
// lack: a GIF's trailer and the empty sub-block that closes its image data.
TEST(PictureCheck, EveryCutIsNoticed) {
    struct Kind {
        const char* name;
        const char* kind;
        QByteArray bytes;
        qsizetype mayLack;  // bytes at the end that may be cut off
    };
    const QByteArray noise = GifBytes(Noise256(100, 100));
    const QByteArray unclosed = WithoutClosingSubBlock(noise);
    const Kind kinds[] = {
        {.name = "jpg", .kind = "jpg", .bytes = Jpg(), .mayLack = 0},
        {.name = "jpg, stray bytes", .kind = "jpg", .bytes = StrayJpg(), .mayLack = 0},
        {.name = "gif", .kind = "gif", .bytes = Gif(), .mayLack = 2},
        {.name = "gif, table restarts", .kind = "gif", .bytes = noise, .mayLack = 2},
        {.name = "gif, unclosed", .kind = "gif", .bytes = unclosed, .mayLack = 1},
        {.name = "bmp", .kind = "bmp", .bytes = Bmp(), .mayLack = 0},
        {.name = "bmp, top-down V5",
         .kind = "bmp",
         .bytes = BmpFile(PhotoLike(40, 30), 24, 124, true),
         .mayLack = 0},
    };
    for (const Kind& k : kinds) {
        const QString kind = QString::fromLatin1(k.kind);
        ASSERT_TRUE(picture::CheckWholePicture(kind, k.bytes).has_value()) << k.name;
        for (qsizetype keep = 0; keep < k.bytes.size(); ++keep) {
            QString error;
            const bool whole =
                picture::CheckWholePicture(kind, k.bytes.left(keep), &error).has_value();
            ASSERT_EQ(whole, keep >= k.bytes.size() - k.mayLack) << k.name << " cut to " << keep;
            ASSERT_EQ(error.isEmpty(), whole) << k.name << " cut to " << keep;
        }
    }
}

// The declared size, which the pixel budget is checked against, from each kind's headers.
TEST(PictureCheck, DeclaredSize) {
    struct Row {
        const char* name;
        const char* kind;
        QByteArray (*bytes)();
        qint64 width, height;
    };
    const Row rows[] = {
        {.name = "jpg", .kind = "jpg", .bytes = [] { return Jpg(); }, .width = 64, .height = 48},
        {.name = "jpg frame",
         .kind = "jpg",
         .bytes = [] { return WithFrameSize(Jpg(), 30000, 20000); },
         .width = 30000,
         .height = 20000},
        {.name = "gif", .kind = "gif", .bytes = [] { return Gif(); }, .width = 40, .height = 30},
        {.name = "gif image beyond its screen",
         .kind = "gif",
         .bytes =
             [] {
                 QByteArray gif = GifBytes(Solid(100, 50, 0xff102030u));
                 picture_test::Put16(gif, 6, 10);  // the logical screen, smaller than the image
                 picture_test::Put16(gif, 8, 10);
                 return gif;
             },
         .width = 100,
         .height = 50},
        {.name = "bmp", .kind = "bmp", .bytes = [] { return Bmp(); }, .width = 40, .height = 30},
        {.name = "bmp top-down",
         .kind = "bmp",
         .bytes = [] { return BmpFile(PhotoLike(40, 30), 24, 40, true); },
         .width = 40,
         .height = 30},
    };
    for (const Row& row : rows) {
        const auto size = picture::CheckWholePicture(QString::fromLatin1(row.kind), row.bytes());
        ASSERT_TRUE(size.has_value()) << row.name;
        EXPECT_EQ(size->width, row.width) << row.name;
        EXPECT_EQ(size->height, row.height) << row.name;
    }
}

}  // namespace
