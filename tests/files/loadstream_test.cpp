#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>
#include <optional>
#include <ostream>
#include <string>

#include "editor/icoeditor.h"
#include "files/loadimage.h"
#include "loadfixture.h"
#include "picture/bmp.h"
#include "picture/import.h"
#include "picture/reduce.h"
#include "support/bmpfixture.h"
#include "support/bmpstream.h"
#include "support/icofixture.h"

// Bitmaps read in strips: against the same bitmap decoded whole, and through the load, with what
// cannot be streamed refused.
namespace {

using editor::RGB;
using picture_test::BmpFile;
using picture_test::Put32;
using picture_test::TestPicture;

// ---- Bitmaps read in strips, against decoded whole -----------------------------------------

struct StreamRow {
    const char* name;
    int width, height;
    picture_test::BmpStorage storage;
};

// Prints a row as the bitmap's size and storage, e.g. "33x17, 4 bits RLE4 top-down, header 40".
void PrintTo(const StreamRow& r, std::ostream* os) {
    const picture_test::BmpStorage& s = r.storage;
    *os << r.width << "x" << r.height << ", " << s.bits << " bits"
        << (s.compression == picture::kBitmapRle8   ? " RLE8"
            : s.compression == picture::kBitmapRle4 ? " RLE4"
                                                    : "")
        << (s.topDown ? " top-down" : "") << ", header " << s.header
        << (s.compression != picture::kBitmapRgb && !s.endCode ? ", no end code" : "");
}

class StreamTest : public picture_test::BitmapFileTest,
                   public ::testing::WithParamInterface<StreamRow> {};

// The canvas after a bitmap read in strips equals the canvas after Qt decoded the same file whole
// and the import fitted it; so does the fitted picture itself.
TEST_P(StreamTest, StreamedImportEqualsTheOrdinaryOne) {
    const StreamRow& row = GetParam();
    const QString path =
        Write(BmpFile(TestPicture(row.width, row.height, row.storage.bits), row.storage));

    QImageReader reader(path, "bmp");
    const QImage whole = reader.read();
    ASSERT_FALSE(whole.isNull()) << reader.errorString().toStdString();
    editor::IcoEditor ordinary;
    files::PlaceImage(ordinary, {false, whole, whole.size()});

    QString error;
    const std::optional<QImage> streamed = Stream(path, &error);
    ASSERT_TRUE(streamed.has_value()) << error.toStdString();
    const QSize size(row.width, row.height);
    editor::IcoEditor ed;
    files::PlaceImage(ed, {.image = *streamed, .size = size, .fitted = true});
    EXPECT_TRUE(picture_test::SamePixels(ed.picTarget.Image(), ordinary.picTarget.Image()));
    EXPECT_TRUE(picture_test::SamePixels(
        *streamed,
        picture::Resample(whole.convertToFormat(QImage::Format_RGB32), picture::CanvasFit(size))));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StreamTest,
    ::testing::Values(
        StreamRow{"scan_4000x4000_24", 4000, 4000, {.bits = 24}},
        StreamRow{"one_pixel_24", 1, 1, {.bits = 24}}, StreamRow{"small_odd_1", 3, 5, {.bits = 1}},
        StreamRow{"odd_1", 77, 35, {.bits = 1}}, StreamRow{"odd_4", 33, 17, {.bits = 4}},
        StreamRow{"odd_8_top_down", 37, 41, {.bits = 8, .topDown = true}},
        StreamRow{"odd_24_top_down", 101, 67, {.bits = 24, .topDown = true}},
        StreamRow{"wide_32", 1000, 3, {.bits = 32}}, StreamRow{"tall_8", 5, 1000, {.bits = 8}},
        StreamRow{"v5_header_24", 64, 48, {.bits = 24, .header = 124}},
        StreamRow{"v4_header_32_no_alpha", 64, 48, {.bits = 32, .header = 108}},
        StreamRow{"rle8", 61, 45, {.bits = 8, .compression = picture::kBitmapRle8}},
        StreamRow{"rle8_top_down",
                  300,
                  200,
                  {.bits = 8, .topDown = true, .compression = picture::kBitmapRle8}},
        StreamRow{"rle8_closed_by_end_of_line",
                  61,
                  45,
                  {.bits = 8, .compression = picture::kBitmapRle8, .endCode = false}},
        StreamRow{"rle4_odd", 63, 45, {.bits = 4, .compression = picture::kBitmapRle4}},
        StreamRow{"rle4_large", 900, 700, {.bits = 4, .compression = picture::kBitmapRle4}}),
    [](const auto& row) { return std::string(row.param.name); });

// ---- Bitmaps read in strips through the load ------------------------------------------------

class StreamImportTest : public StreamTest {
  protected:
    // Loads with the reader's allocation limit set to `megabytes` (0: none).
    bool Load(editor::IcoEditor& ed, const QString& name, int megabytes, QString* error = nullptr) {
        const int limit = QImageReader::allocationLimit();
        QImageReader::setAllocationLimit(megabytes);
        const bool loaded = files::LoadImageFile(ed, dir.path(), name, error);
        QImageReader::setAllocationLimit(limit);
        return loaded;
    }
};

// A bitmap beyond the reader's allocation limit is read in strips, whatever the pixel budget,
// and lands as the same bitmap decoded whole does where the limit allows it.
TEST_F(StreamImportTest, BitmapBeyondTheAllocationLimitIsStreamed) {
    Write(BmpFile(TestPicture(1200, 900, 24), {.bits = 24}));  // 4.3 MB as 32-bit pixels
    const QString name = QStringLiteral("picture.bmp");
    editor::IcoEditor whole, streamed;
    ASSERT_TRUE(Load(whole, name, 0));
    QString error;
    ASSERT_TRUE(Load(streamed, name, 4, &error)) << error.toStdString();
    EXPECT_TRUE(picture_test::SamePixels(streamed.picTarget.Image(), whole.picTarget.Image()));

    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(4);
    const std::optional<picture::ImportedPicture> small =
        files::DecodeImageFile(dir.path(), name, &error, 1000);
    QImageReader::setAllocationLimit(limit);
    ASSERT_TRUE(small.has_value()) << error.toStdString();
    EXPECT_TRUE(small->fitted);
    EXPECT_EQ(small->image.size(), QSize(32, 32));
}

// What a streamed bitmap may not be: cut off, too many pixels, a file over the streaming cap.
// Each is refused with a reason and leaves the canvas alone.
TEST_F(StreamImportTest, RefusesWhatCannotBeStreamed) {
    const QByteArray rle = BmpFile(TestPicture(700, 500, 8), {.bits = 8, .compression = 1});
    QByteArray huge = rle;
    Put32(huge, 18, 40000);  // 40000x30000: 1.2 gigapixels declared by a small file
    Put32(huge, 22, 30000);
    const struct {
        const char* name;
        QByteArray bytes;
        qint64 size;  // grown (sparse) to this size when set
    } rows[] = {
        {"uncompressed_cut", BmpFile(TestPicture(1200, 900, 24), {}).chopped(100), 0},
        {"rle_cut", rle.chopped(rle.size() / 2), 0},
        {"rle_too_many_pixels", huge, 0},
        {"over_the_cap", BmpFile(TestPicture(1200, 900, 24), {}),
         picture::kMaxStreamedFileSize + 1},
    };
    for (const auto& row : rows) {
        const QString path = Write(row.bytes);
        if (row.size > 0) {
            ASSERT_TRUE(QFile::resize(path, row.size)) << row.name;
        }
        editor::IcoEditor ed;
        const QImage before = ed.picTarget.Image();
        QString error;
        // 1 MB: each of these is beyond it, so it is streamed.
        EXPECT_FALSE(Load(ed, QStringLiteral("picture.bmp"), 1, &error)) << row.name;
        EXPECT_FALSE(error.isEmpty()) << row.name;
        EXPECT_EQ(ed.picTarget.Image(), before) << row.name;
    }
}

}  // namespace
