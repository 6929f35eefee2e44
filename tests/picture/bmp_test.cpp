#include "picture/bmp.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "editor/color.h"
#include "files/loadimage.h"
#include "picture/import.h"
#include "picture/reduce.h"
#include "support/icofixture.h"
#include "support/qtprint.h"
#include "support/slowfiles.h"

namespace {

using picture_test::Put16;
using picture_test::Put32;

// ---- Bitmaps written by the test -----------------------------------------------------------

// How a test bitmap is stored.
struct Storage {
    int bits = 24;
    bool topDown = false;
    int compression = picture::kBitmapRgb;
    int header = 40;
    bool endCode = true;  // an RLE stream closed by its end code, not only by its last end of line
};

// One row of indices as RLE8 or RLE4: runs of three or more as runs, the rest as literal
// stretches (or single-pixel runs, which are shorter than a literal of one or two).
void EncodeRleRow(const uchar* indices, int width, bool rle4, QByteArray& out) {
    int x = 0;
    const auto runAt = [&](int at) {
        int n = 1;
        while (at + n < width && n < 255 && indices[at + n] == indices[at]) ++n;
        return n;
    };
    while (x < width) {
        const int run = runAt(x);
        if (run >= 3 || width - x < 3) {
            const int n = std::min(run, width - x);
            out += char(n);
            out += char(rle4 ? indices[x] << 4 | indices[x] : indices[x]);
            x += n;
            continue;
        }
        int end = x;
        while (end < width && end - x < 255 && runAt(end) < 3) ++end;
        const int n = end - x;
        if (n < 3) {
            for (; x < end; ++x)
                out += QByteArray{"\x01"} + char(rle4 ? indices[x] << 4 : indices[x]);
            continue;
        }
        out += '\0';
        out += char(n);
        QByteArray literal;
        for (int i = 0; i < n; ++i) {
            if (!rle4) {
                literal += char(indices[x + i]);
            } else if (i % 2 == 0) {
                literal += char(indices[x + i] << 4);
            } else {
                literal[literal.size() - 1] = char(quint8(literal.back()) | indices[x + i]);
            }
        }
        if (literal.size() % 2) literal += '\0';
        out += literal;
        x = end;
    }
}

// A BMP file of the picture: Format_Indexed8 for 1 to 8 bits (its colour table the palette),
// Format_RGB32 for 24 and 32.
QByteArray BmpFile(const QImage& picture, const Storage& s) {
    const int width = picture.width(), height = picture.height();
    const int colours = s.bits <= 8 ? int(picture.colorCount()) : 0;
    const int pixels = 14 + s.header + 4 * colours;
    QByteArray b(pixels, '\0');
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 10, quint32(pixels));
    Put32(b, 14, quint32(s.header));
    Put32(b, 18, quint32(width));
    Put32(b, 22, quint32(s.topDown ? -height : height));
    Put16(b, 26, 1);
    Put16(b, 28, quint32(s.bits));
    Put32(b, 30, quint32(s.compression));
    Put32(b, 46, quint32(colours));
    for (int i = 0; i < colours; ++i) Put32(b, 14 + s.header + 4 * i, picture.color(i) & 0xffffffu);
    const int stride = (width * s.bits + 31) / 32 * 4;
    for (int i = 0; i < height; ++i) {
        const int y = s.topDown ? i : height - 1 - i;
        const uchar* line = picture.constScanLine(y);
        if (s.compression != picture::kBitmapRgb) {
            EncodeRleRow(line, width, s.compression == picture::kBitmapRle4, b);
            if (i < height - 1 || !s.endCode) b += QByteArray("\0\0", 2);
            continue;
        }
        QByteArray row(stride, '\0');
        for (int x = 0; x < width; ++x) {
            if (s.bits > 8) {
                const QRgb c = reinterpret_cast<const QRgb*>(line)[x];
                const int p = x * s.bits / 8;
                row[p] = char(qBlue(c));
                row[p + 1] = char(qGreen(c));
                row[p + 2] = char(qRed(c));
                if (s.bits == 32) row[p + 3] = char(x % 251);  // no alpha: must be ignored
                continue;
            }
            const int bit = x * s.bits;  // the leftmost pixel in the high bits
            row[bit / 8] = char(quint8(row[bit / 8]) | line[x] << (8 - s.bits - bit % 8));
        }
        b += row;
    }
    if (s.compression != picture::kBitmapRgb && s.endCode) b += QByteArray("\0\1", 2);
    Put32(b, 2, quint32(b.size()));
    return b;
}

// Colour noise over a gradient (a scan's fine detail), or for palette depths indices in short
// runs and noise, so that RLE uses both its run and its literal codes.
QImage TestPicture(int width, int height, int bits) {
    quint32 seed = 2463534242u;
    const auto next = [&] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    if (bits > 8) {
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const int n = int(next() % 48);
                row[x] = qRgb((x * 200 / width + n) % 256, (y * 200 / height + n) % 256,
                              (x + y + n) % 256);
            }
        }
        return image;
    }
    const int colours = 1 << bits;
    QImage image(width, height, QImage::Format_Indexed8);
    image.setColorCount(colours);
    for (int i = 0; i < colours; ++i)
        image.setColor(i, qRgb(i * 37 % 256, 255 - i * 11 % 256, i * 5));
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < width; ++x)
            row[x] = uchar((next() % 3 == 0 ? next() : unsigned(x / 9 + y / 4)) % colours);
    }
    return image;
}

// ---- Streamed against ordinary -------------------------------------------------------------

struct StreamRow {
    const char* name;
    int width, height;
    Storage storage;
};

// Prints a row as the bitmap's size and storage, e.g. "33x17, 4 bits RLE4 top-down, header 40".
void PrintTo(const StreamRow& r, std::ostream* os) {
    const Storage& s = r.storage;
    *os << r.width << "x" << r.height << ", " << s.bits << " bits"
        << (s.compression == picture::kBitmapRle8   ? " RLE8"
            : s.compression == picture::kBitmapRle4 ? " RLE4"
                                                    : "")
        << (s.topDown ? " top-down" : "") << ", header " << s.header
        << (s.compression != picture::kBitmapRgb && !s.endCode ? ", no end code" : "");
}

class StreamTest : public ::testing::TestWithParam<StreamRow> {
  protected:
    QString Write(const QByteArray& bytes) {
        const QString path = dir.filePath(QStringLiteral("picture.bmp"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    std::optional<QImage> Stream(const QString& path, QString* error = nullptr) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        const std::optional<picture::BitmapLayout> layout =
            picture::StreamableBitmap(file.read(picture::kBitmapHeadSize));
        if (!layout) {
            ADD_FAILURE() << "not streamable";
            return std::nullopt;
        }
        return picture::StreamBitmap(file, *layout, error);
    }

    QTemporaryDir dir;
};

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

// ---- Through the import ----------------------------------------------------------------------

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

// ---- RLE streams that set few pixels -------------------------------------------------------

// Codes that set a few stretches of pixels here and there, and what they set: rows left
// blank by ends of line, rows and pixels jumped over, runs and literals. Pixels not set are
// index 0.
struct SparseRle {
    QByteArray codes;
    std::vector<std::uint8_t> indices;  // the picture's rows in stored order, index 0 unset
};

SparseRle MakeSparseRle(int width, int height, bool rle4, quint32 seed) {
    const auto next = [&] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    SparseRle rle{{}, std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height), 0)};
    const int colours = rle4 ? 16 : 256;
    int y = 0;
    while (y < height) {
        int x = 0;
        switch (next() % 4) {
            case 0:  // a blank row
                break;
            case 1: {  // straight down a few rows, at the same column
                const int dy = std::min(int(next() % 256), height - 1 - y);
                const int dx = std::min(int(next() % 256), width - 1);
                rle.codes += QByteArray("\0\2", 2) + char(dx) + char(dy);
                x = dx;
                y += dy;
                [[fallthrough]];
            }
            default: {  // a run somewhere along the row, then a literal after it
                const int to = int(next() % quint32(width));
                while (x < to) {
                    const int dx = std::min(255, to - x);
                    rle.codes += QByteArray("\0\2", 2) + char(dx) + '\0';
                    x += dx;
                }
                const int run = std::min(int(next() % 255) + 1, width - x);
                const int index = int(next() % quint32(colours - 1)) + 1;
                rle.codes += char(run);
                rle.codes += char(rle4 ? index << 4 | index : index);
                for (int i = 0; i < run; ++i) rle.indices[std::size_t(y) * width + x++] = index;
                const int literal = std::min(3 + int(next() % 3), width - x);
                if (literal >= 3) {
                    rle.codes += '\0';
                    rle.codes += char(literal);
                    QByteArray bytes;
                    for (int i = 0; i < literal; ++i) {
                        const int v = int(next() % quint32(colours));
                        rle.indices[std::size_t(y) * width + x++] = v;
                        if (!rle4) {
                            bytes += char(v);
                        } else if (i % 2 == 0) {
                            bytes += char(v << 4);
                        } else {
                            bytes[bytes.size() - 1] = char(quint8(bytes.back()) | v);
                        }
                    }
                    if (bytes.size() % 2) bytes += '\0';
                    rle.codes += bytes;
                }
            }
        }
        ++y;
        // The last rows are left to the end code.
        if (y >= height - 3) break;
        rle.codes += QByteArray("\0\0", 2);
    }
    rle.codes += QByteArray("\0\1", 2);
    return rle;
}

struct SparseRow {
    const char* name;
    int width, height;
    bool rle4, topDown;
};

// The fitted picture of a stream that sets only stretches of its rows, against every row given
// whole to the reducer: the rows and pixels no code set are colour 0.
TEST_F(StreamImportTest, RleThatSetsFewPixelsFitsAsItsWholeRowsDo) {
    const SparseRow rows[] = {
        {"wide", 5000, 300, false, false}, {"wide, top down", 4999, 301, false, true},
        {"tall", 7, 20000, false, false},  {"rle4", 3001, 200, true, false},
        {"small", 40, 30, true, true},
    };
    std::vector<QRgb> palette;
    for (int i = 0; i < 256; ++i) palette.push_back(qRgb(i * 37 % 256, 255 - i * 11 % 256, i * 5));
    for (const SparseRow& row : rows) {
        SCOPED_TRACE(row.name);
        const SparseRle rle = MakeSparseRle(row.width, row.height, row.rle4, 88172645u);
        const std::vector<QRgb> used(palette.begin(), palette.begin() + (row.rle4 ? 16 : 256));
        const QString path = Write(testing_support::RleBitmapFile(row.width, row.height, row.rle4,
                                                                  used, rle.codes, row.topDown));
        QString error;
        const std::optional<QImage> streamed = Stream(path, &error);
        ASSERT_TRUE(streamed.has_value()) << error.toStdString();

        const QSize size(row.width, row.height);
        picture::AreaReducer whole(picture::CanvasFit(size));
        std::vector<QRgb> line(std::size_t(row.width));
        for (int i = 0; i < row.height; ++i) {
            for (int x = 0; x < row.width; ++x)
                line[std::size_t(x)] = used[rle.indices[std::size_t(i) * row.width + x]];
            whole.AddRow(row.topDown ? i : row.height - 1 - i, line.data());
        }
        EXPECT_TRUE(picture_test::SamePixels(*streamed, whole.Result()));
    }
}

// A gigabyte of end-of-line codes took 15 seconds, code by code; a run of them now moves down
// all its rows at once, wherever the runs start and end: across the strips the stream is read
// in, past the picture's last row, before the end code, in RLE4 and top-down bitmaps.
TEST_F(StreamImportTest, RunsOfEndsOfLineFitAsTheirRowsDo) {
    struct Case {
        const char* what;
        int width, height;
        bool rle4, topDown;
        int every;      // a row of pixels every so many rows, the others only ended
        int extraEnds;  // ends of line after the last row
        bool endCode;   // the stream closes with an end of bitmap
        bool oddStart;  // the pixel data starts at an odd offset in the file
    };
    const Case cases[] = {
        {"runs across the read strips", 3, 400'000, false, false, 150'001, 0, true, false},
        {"more ends than rows", 5, 1000, false, false, 7, 500, true, false},
        {"a run right before the end code", 5, 1000, false, false, 600, 0, true, false},
        {"closed by ends of line alone", 5, 1000, false, false, 333, 0, false, false},
        {"RLE4, top down", 9, 5000, true, true, 1234, 0, true, false},
        {"pixel data at an odd offset", 4, 300'000, false, false, 99'999, 0, true, true},
        {"every row set", 4, 50, false, false, 1, 0, true, false},
    };
    const std::vector<QRgb> palette = {qRgb(10, 120, 200), qRgb(250, 40, 20), qRgb(30, 200, 60)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray codes;
        std::vector<std::uint8_t> indices(std::size_t(c.width) * std::size_t(c.height), 0);
        for (int row = 0; row < c.height; ++row) {
            if (row % c.every == 0) {  // the row's first pixels, in colour 1 or 2
                const int count = 1 + row % c.width;
                const std::uint8_t index = std::uint8_t(1 + row % 2);
                codes += char(count);
                codes += char(c.rle4 ? index << 4 | index : index);
                for (int x = 0; x < count; ++x) indices[std::size_t(row) * c.width + x] = index;
            }
            if (row + 1 < c.height || !c.endCode) codes += QByteArray(2, '\0');
        }
        codes += QByteArray(2 * c.extraEnds, '\0');
        if (c.endCode) codes += QByteArray("\0\1", 2);
        QByteArray file =
            testing_support::RleBitmapFile(c.width, c.height, c.rle4, palette, codes, c.topDown);
        if (c.oddStart) {  // one byte between the palette and the pixels
            const int pixels = 14 + 40 + 4 * int(palette.size());
            file.insert(pixels, '\0');
            file[10] = char(pixels + 1);
        }
        QString error;
        const std::optional<QImage> streamed = Stream(Write(file), &error);
        ASSERT_TRUE(streamed.has_value()) << error.toStdString();

        const QSize size(c.width, c.height);
        picture::AreaReducer whole(picture::CanvasFit(size));
        std::vector<QRgb> line(std::size_t(c.width));
        for (int i = 0; i < c.height; ++i) {
            for (int x = 0; x < c.width; ++x)
                line[std::size_t(x)] = palette[indices[std::size_t(i) * c.width + x]];
            whole.AddRow(c.topDown ? i : c.height - 1 - i, line.data());
        }
        EXPECT_TRUE(picture_test::SamePixels(*streamed, whole.Result()));
    }
}

// A few bytes that declare a billion rows, or a thousand rows a million pixels wide, with a
// pixel set here and there: they load, and show colour 0, the colour of nearly every pixel.
// (Row by row these took many seconds; the rows nobody sets are added at once.)
TEST_F(StreamImportTest, ATinyRleFileDeclaringAHugePictureLoads) {
    const QRgb background = qRgb(10, 120, 200), dot = qRgb(255, 255, 0);
    struct Row {
        const char* name;
        qint64 width, height;
        QByteArray codes;
    };
    QByteArray tall("\1\1\0\0", 4);  // one dot, then a few jumps of 255 rows
    for (int i = 0; i < 100; ++i) tall += QByteArray("\0\2\0\xff", 4);
    tall += QByteArray("\1\1\0\1", 4);
    QByteArray wide;  // one dot in each of a thousand rows, further right each time
    for (int i = 0; i < 1000; ++i)
        wide += QByteArray("\0\2", 2) + char(i % 256) + '\0' + QByteArray("\1\1\0\0", 4);
    wide += QByteArray("\0\1", 2);
    const Row rows[] = {
        {"a billion rows of one pixel", 1, 1'000'000'000, tall},
        {"a thousand rows of a million pixels", 1'000'000, 1000, wide},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Write(testing_support::RleBitmapFile(row.width, row.height, false, {background, dot},
                                             row.codes));
        QString error;
        const std::optional<picture::ImportedPicture> picture =
            files::DecodeImageFile(dir.path(), QStringLiteral("picture.bmp"), &error);
        ASSERT_TRUE(picture.has_value()) << error.toStdString();
        EXPECT_EQ(picture->size, QSize(int(row.width), int(row.height)));
        ASSERT_TRUE(picture->fitted);
        // The cells the picture covers show colour 0; the others nothing.
        const picture::GridFit fit = picture::CanvasFit(picture->size);
        ASSERT_EQ(picture->image.size(), fit.Cells());
        for (int y = 0; y < picture->image.height(); ++y) {
            for (int x = 0; x < picture->image.width(); ++x) {
                const bool covered =
                    x >= fit.x.first && x <= fit.x.last && y >= fit.y.first && y <= fit.y.last;
                const QRgb pixel = picture->image.pixel(x, y);
                if (covered) {
                    ASSERT_EQ(pixel, background) << x << "," << y;
                } else {
                    ASSERT_EQ(qAlpha(pixel), 0) << x << "," << y;
                }
            }
        }
    }
}

// ---- Reduction ---------------------------------------------------------------------------

// Rows may arrive in any order and in any grouping: the sums are exact.
TEST(AreaReducer, RowOrderDoesNotMatter) {
    const QImage picture = TestPicture(97, 61, 24);
    const QSize fit(32, 20);
    picture::AreaReducer backwards(QSize(97, 61), fit);
    for (int y = 60; y >= 0; --y)
        backwards.AddRow(y, reinterpret_cast<const QRgb*>(picture.constScanLine(y)));
    EXPECT_TRUE(picture_test::SamePixels(backwards.Result(), picture::ReduceImage(picture, fit)));
}

// Rows given in part over a fill colour, or as runs of one colour, count as the same rows
// given whole.
TEST(AreaReducer, PartRowsAndUniformRunsEqualWholeRows) {
    const QImage picture = TestPicture(97, 61, 24);
    const QRgb fill = qRgb(250, 3, 77);
    const QSize fit(32, 20);
    struct Part {
        const char* name;
        qint64 from, to;
    };
    const Part parts[] = {
        {"whole row", 0, 97},   {"nothing given", 40, 40},     {"left edge", 0, 1},
        {"right edge", 96, 97}, {"inside one column", 10, 11}, {"across columns", 5, 70},
    };
    for (const Part& part : parts) {
        SCOPED_TRACE(part.name);
        QImage expected = picture.copy();
        picture::AreaReducer given(QSize(97, 61), fit);
        for (int y = 0; y < 61; ++y) {
            auto* row = reinterpret_cast<QRgb*>(expected.scanLine(y));
            for (int x = 0; x < 97; ++x) {
                if (x < part.from || x >= part.to) row[x] = fill;
            }
            given.AddRowOver(y, fill, reinterpret_cast<const QRgb*>(picture.constScanLine(y)),
                             part.from, part.to);
        }
        EXPECT_TRUE(picture_test::SamePixels(given.Result(), picture::ReduceImage(expected, fit)));
    }

    struct Run {
        const char* name;
        qint64 first, count;
    };
    const Run runs[] = {
        {"one row", 30, 1},    {"first rows", 0, 7},
        {"last rows", 50, 11}, {"across target rows", 13, 29},
        {"every row", 0, 61},  {"none", 20, 0},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        QImage expected = picture.copy();
        picture::AreaReducer reducer(QSize(97, 61), fit);
        for (int y = 0; y < 61; ++y) {
            if (y >= run.first && y < run.first + run.count) {
                std::fill_n(reinterpret_cast<QRgb*>(expected.scanLine(y)), 97, fill);
            } else {
                reducer.AddRow(y, reinterpret_cast<const QRgb*>(picture.constScanLine(y)));
            }
        }
        reducer.AddUniformRows(run.first, run.count, fill);
        EXPECT_TRUE(
            picture_test::SamePixels(reducer.Result(), picture::ReduceImage(expected, fit)));
    }
}

// Blocks that line up with the target's pixels give their own colours; a target pixel that
// straddles two source pixels gets each by its share of the area.
TEST(AreaReducer, AveragesByArea) {
    QImage blocks(6, 3, QImage::Format_RGB32);
    for (int x = 0; x < 6; ++x) {
        for (int y = 0; y < 3; ++y)
            blocks.setPixel(x, y, x < 3 ? qRgb(30, 60, 90) : qRgb(90, 0, 0));
    }
    const QImage halves = picture::ReduceImage(blocks, QSize(2, 1));
    EXPECT_EQ(halves.pixel(0, 0), qRgb(30, 60, 90));
    EXPECT_EQ(halves.pixel(1, 0), qRgb(90, 0, 0));
    // Three source columns into two: the middle one is split half and half.
    QImage three(3, 1, QImage::Format_RGB32);
    three.setPixel(0, 0, qRgb(0, 0, 0));
    three.setPixel(1, 0, qRgb(200, 100, 40));
    three.setPixel(2, 0, qRgb(100, 100, 100));
    const QImage two = picture::ReduceImage(three, QSize(2, 1));
    EXPECT_EQ(two.pixel(0, 0), qRgb(67, 33, 13));    // (0 * 2 + 200) / 3, rounded
    EXPECT_EQ(two.pixel(1, 0), qRgb(133, 100, 80));  // (200 + 100 * 2) / 3
}

// The reduction stays close to Qt's own smooth scaling, which the import used before.
TEST(AreaReducer, AgreesWithQtSmoothScaling) {
    const QImage picture = TestPicture(640, 480, 24);
    const QImage ours = picture::ReduceImage(picture, QSize(32, 24));
    const QImage qt = picture.scaled(32, 24, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 32; ++x) {
            const QRgb a = ours.pixel(x, y), b = qt.pixel(x, y);
            ASSERT_NEAR(qRed(a), qRed(b), 2) << x << "," << y;
            ASSERT_NEAR(qGreen(a), qGreen(b), 2) << x << "," << y;
            ASSERT_NEAR(qBlue(a), qBlue(b), 2) << x << "," << y;
        }
    }
}

}  // namespace
