#include "picture/import.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "picture/kinds.h"
#include "support/canvas.h"
#include "support/kindfixture.h"
#include "support/pngfixture.h"
#include "support/qtprint.h"

// The import of a picture held in memory, and what it shares with every kind's file: the
// budgets and the refusals.
namespace {

using picture_test::BadFile;
using picture_test::BadFiles;
using picture_test::ImportTest;
using picture_test::PngDeclaring;

}  // namespace

// Data of a kind the table reads comes out as that kind's file does (the same reader: a JPEG
// decoded small, an RLE bitmap through the strip reader), but always as a picture to fit. The
// files are each kind's fixture's.
TEST_F(ImportTest, DataOfAKindDecodesAsItsFileDoes) {
    for (const BadFile& row : picture_test::DataOfEveryKind()) {
        const char* name = row.name;
        const QByteArray bytes = row.bytes();
        const auto fromFile = picture::DecodePictureFile(*picture::FindPictureKind(name),
                                                         dir.filePath(Write(name, bytes)));
        QString error;
        const auto fromData = picture::DecodePictureData(bytes, &error);
        ASSERT_TRUE(fromFile && fromData) << name << ": " << error.toStdString();
        EXPECT_FALSE(fromData->icon) << name;
        EXPECT_EQ(fromData->image, fromFile->image) << name;
        EXPECT_EQ(fromData->size, fromFile->size) << name;
        EXPECT_EQ(fromData->fitted, fromFile->fitted) << name;
    }
}

// Damaged data of a kind of the table is refused by that kind's check, even where Qt's reader
// alone would show something; data that is a whole picture of another kind is read as that.
TEST_F(ImportTest, DamagedDataIsRefusedByItsKindsCheck) {
    const std::set<std::string> wholeOfAnotherKind{"png_inside.jpg", "png_inside.bmp",
                                                   "not_an_icon.ico"};
    for (const BadFile& c : BadFiles()) {
        if (!c.bytes) continue;
        QString error;
        const bool decodes = picture::DecodePictureData(c.bytes(), &error).has_value();
        EXPECT_EQ(decodes, wholeOfAnotherKind.count(c.name) == 1) << c.name;
        if (!decodes) {
            EXPECT_FALSE(error.isEmpty()) << c.name;
        }
    }
    EXPECT_FALSE(picture::DecodePictureData(QByteArray("hello, world")));
}

// A picture of any kind is held to the pixel and memory budgets by the size it declares, before
// it is decoded.
TEST_F(ImportTest, DataIsHeldToTheBudgetsByItsDeclaredSize) {
    struct Row {
        quint32 width, height;
        const char* refusal;  // part of the reason, or nullptr when it is read
    };
    const Row rows[] = {
        {2, 2, nullptr},
        {20000, 20000, "more pixels"},   // 400 megapixels
        {12000, 6000, "MiB to decode"},  // 72 megapixels, over 512 MiB at 8 bytes a pixel
    };
    for (const Row& r : rows) {
        QString error;
        const auto picture = picture::DecodePictureData(PngDeclaring(r.width, r.height), &error);
        if (!r.refusal) {
            EXPECT_TRUE(picture) << error.toStdString();
        } else {
            EXPECT_FALSE(picture) << r.width << "x" << r.height;
            EXPECT_TRUE(error.contains(QLatin1String(r.refusal))) << error.toStdString();
        }
    }
}
