#include "picture/kinds.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <string_view>
#include <utility>

#include "support/kindfixture.h"

namespace {

using picture::ImageKind;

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

// Every kind of the table has its fixture, and every fixture's sample is a whole file of a kind
// of the table: a new kind is not done until its fixture is written.
TEST(PictureKinds, EveryKindHasExactlyOneWholeSample) {
    const auto fixtures = picture_test::KindFixtures();
    for (const picture::PictureKind& kind : picture::PictureKinds()) {
        const auto rows = std::count_if(fixtures.begin(), fixtures.end(), [&](const auto* fixture) {
            return std::string_view(fixture->extension) == kind.extension;
        });
        EXPECT_EQ(rows, 1) << kind.extension;
    }
    for (const picture_test::KindFixture* fixture : fixtures) {
        const QString extension = QString::fromLatin1(fixture->extension);
        EXPECT_NE(picture::FindPictureKind(QStringLiteral("a.") + extension), nullptr)
            << "a sample of no kind: " << fixture->extension;
        EXPECT_TRUE(picture::CheckWholePicture(extension, fixture->sample()).has_value())
            << fixture->extension;
    }
}

// ---- The completeness check ------------------------------------------------------------------

// Every cut of a picture file is noticed, wherever it falls, up to what a whole picture may
// lack: a GIF's trailer and the empty sub-block that closes its image data. Each kind's cases
// come from its fixture.
TEST(PictureCheck, EveryCutIsNoticed) {
    for (const picture::PictureKind& row : picture::PictureKinds()) {
        const picture_test::KindFixture* fixture = picture_test::FixtureOf(row.extension);
        ASSERT_NE(fixture, nullptr) << row.extension;
        const QString kind = QString::fromLatin1(row.extension);
        for (const picture_test::CutCase& k : fixture->cuts) {
            const QByteArray bytes = k.bytes();
            ASSERT_TRUE(picture::CheckWholePicture(kind, bytes).has_value()) << k.name;
            for (qsizetype keep = 0; keep < bytes.size(); ++keep) {
                QString error;
                const bool whole =
                    picture::CheckWholePicture(kind, bytes.left(keep), &error).has_value();
                ASSERT_EQ(whole, keep >= bytes.size() - k.mayLack) << k.name << " cut to " << keep;
                ASSERT_EQ(error.isEmpty(), whole) << k.name << " cut to " << keep;
            }
        }
    }
}

// The declared size, which the pixel budget is checked against, from each kind's headers; the
// cases from each kind's fixture.
TEST(PictureCheck, DeclaredSize) {
    for (const picture::PictureKind& kind : picture::PictureKinds()) {
        const picture_test::KindFixture* fixture = picture_test::FixtureOf(kind.extension);
        ASSERT_NE(fixture, nullptr) << kind.extension;
        for (const picture_test::DeclaredCase& row : fixture->declared) {
            const auto size =
                picture::CheckWholePicture(QString::fromLatin1(kind.extension), row.bytes());
            ASSERT_TRUE(size.has_value()) << row.name;
            EXPECT_EQ(size->width, row.width) << row.name;
            EXPECT_EQ(size->height, row.height) << row.name;
        }
    }
}

}  // namespace
