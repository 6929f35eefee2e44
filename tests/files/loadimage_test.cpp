#include "files/loadimage.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "editor/editview.h"
#include "picture/bmp.h"
#include "picture/import.h"
#include "picture/kinds.h"
#include "picture/reduce.h"
#include "support/bmpfixture.h"
#include "support/bmpstream.h"
#include "support/damagedfiles.h"
#include "support/exactfit.h"
#include "support/giffixture.h"
#include "support/icofixture.h"
#include "support/jpegfixture.h"
#include "support/photo.h"
#include "support/pictures.h"
#include "support/picturesamples.h"
#include "support/qtprint.h"

// Pictures of every kind loaded onto the canvas: where they land, how they are fitted, what is
// refused, and that a refusal leaves the canvas as it was. What one kind's reading gives on the
// canvas is in that kind's tests (tests/picture/).
namespace {

using editor::RGB;
using picture_test::Art;
using picture_test::BadFile;
using picture_test::BadFiles;
using picture_test::Bmp;
using picture_test::BmpFile;
using picture_test::Gif;
using picture_test::GifBytes;
using picture_test::Icon16;
using picture_test::JpegBytes;
using picture_test::Jpg;
using picture_test::OneColourGif;
using picture_test::Put32;
using picture_test::Sample;
using picture_test::StrayJpg;
using picture_test::Symbol;
using picture_test::TestPicture;
using picture_test::WithFrameSize;
using picture_test::WithoutClosingSubBlock;
using testing_support::Encoded;
using testing_support::ExactCanvas;
using testing_support::ExactFit;
using testing_support::ExactPixel;
using testing_support::LargestSquareSide;
using testing_support::LevelsOff;
using testing_support::PhotoLike;
using testing_support::SizeName;
using testing_support::Solid;

constexpr editor::ColorValue kMarker = RGB(0, 160, 0);  // what the canvas showed before

// A picture whose 2x2 blocks each have their own colour, so that an exact halving gives one
// known colour per canvas pixel.
QRgb BlockColor(int bx, int by) {
    return qRgb(40 + 6 * bx, 30 + 7 * by, 200 - 3 * bx - 2 * by);
}
QImage Blocks(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, BlockColor(x / 2, y / 2));
    return image;
}

class ImportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // What the canvas showed before a load: a colour no picture here uses.
        ed.picTarget.SetBackColor(kMarker);
        editor::RedrawEdit(ed);
    }

    QString Write(const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return name;
    }
    bool Load(const QString& name, QString* error = nullptr) {
        return files::LoadImageFile(ed, dir.path(), name, error);
    }
    qint64 Pixel(int x, int y) const { return ed.picTarget.Point(x, y); }

    QTemporaryDir dir;
    editor::IcoEditor ed;
};

// ---- Placement -----------------------------------------------------------------------------

// A picture twice the canvas's width lands halved, pixel for pixel, in the middle rows; the
// bands above and below keep what the canvas showed.
TEST_F(ImportTest, WidePictureFillsRows8To23AndLeavesTheBands) {
    ASSERT_TRUE(Load(Write(QStringLiteral("wide.bmp"), Encoded(Blocks(64, 32), "bmp"))));
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const qint64 want = y >= 8 && y < 24 ? editor::FromQRgb(BlockColor(x, y - 8)) : kMarker;
            ASSERT_EQ(Pixel(x, y), want) << x << "," << y;
        }
    }
}

TEST_F(ImportTest, TallPictureIsCentredHorizontally) {
    ASSERT_TRUE(Load(Write(QStringLiteral("tall.bmp"), Encoded(Blocks(32, 64), "bmp"))));
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const qint64 want = x >= 8 && x < 24 ? editor::FromQRgb(BlockColor(x - 8, y)) : kMarker;
            ASSERT_EQ(Pixel(x, y), want) << x << "," << y;
        }
    }
}

// Which canvas rows and columns a picture covers: a canvas pixel belongs to the picture when
// its centre lies inside the unrounded fit. A 33x32 picture starts at y = -0.5 of its source
// square, i.e. at canvas y = 0.48, so its bands are thinner than half a pixel and it covers
// every row; a 48x32 one at y = 5.33, covering rows 5..26.
struct Coverage {
    const char* name;
    QSize size;
    QPoint first, last;  // the covered canvas pixels: top-left and bottom-right, inclusive
};

void PrintTo(const Coverage& c, std::ostream* os) {
    *os << c.size.width() << "x" << c.size.height() << " covers " << c.first.x() << ","
        << c.first.y() << " to " << c.last.x() << "," << c.last.y();
}

class CoverageTest : public ImportTest, public ::testing::WithParamInterface<Coverage> {};

TEST_P(CoverageTest, SolidPictureCoversExactlyItsFit) {
    const Coverage c = GetParam();
    const QRgb red = qRgb(220, 0, 0);
    ASSERT_TRUE(Load(Write(QStringLiteral("p.bmp"),
                           Encoded(Solid(c.size.width(), c.size.height(), red), "bmp"))));
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool in = QRect(c.first, c.last).contains(x, y);
            ASSERT_EQ(Pixel(x, y), in ? editor::FromQRgb(red) : kMarker) << x << "," << y;
        }
    }
}

const Coverage kCoverages[] = {
    {.name = "w33x32", .size = {33, 32}, .first = {0, 0}, .last = {31, 31}},
    {.name = "w32x33", .size = {32, 33}, .first = {0, 0}, .last = {31, 31}},
    {.name = "w48x32", .size = {48, 32}, .first = {0, 5}, .last = {31, 26}},
    {.name = "w16x8_enlarged", .size = {16, 8}, .first = {0, 8}, .last = {31, 23}},
    {.name = "w1x4_thin", .size = {1, 4}, .first = {12, 0}, .last = {19, 31}},
    {.name = "w2000x1000_large", .size = {2000, 1000}, .first = {0, 8}, .last = {31, 23}},
};

INSTANTIATE_TEST_SUITE_P(Sizes, CoverageTest, ::testing::ValuesIn(kCoverages),
                         [](const auto& row) { return std::string(row.param.name); });

// A picture the size of the canvas is copied exactly: no blur, no half-pixel shift.
TEST_F(ImportTest, CanvasSizedPictureIsCopiedPixelForPixel) {
    const QImage picture = Blocks(64, 64).scaled(32, 32);  // 32x32 of 1x1 blocks
    ASSERT_TRUE(Load(Write(QStringLiteral("same.bmp"), Encoded(picture, "bmp"))));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(Pixel(x, y), editor::FromQRgb(picture.pixel(x, y))) << x << "," << y;
}

// A large picture is averaged, not sampled: one white column in four, shrunk 16 times, gives a
// quarter grey everywhere. Bilinear sampling would blend two neighbours and give half grey.
TEST_F(ImportTest, LargePictureIsAveraged) {
    QImage stripes(512, 512, QImage::Format_RGB32);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            stripes.setPixel(x, y, x % 4 == 0 ? 0xffffffffu : 0xff000000u);
    ASSERT_TRUE(Load(Write(QStringLiteral("stripes.bmp"), Encoded(stripes, "bmp"))));
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const int red = int(Pixel(x, y) & 0xff);
            ASSERT_NEAR(red, 64, 4) << x << "," << y;
        }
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

// ---- Icons ---------------------------------------------------------------------------------

TEST_F(ImportTest, IconSitsTopLeftOverTheKeyColourAndComesBackAfterCls) {
    ASSERT_TRUE(Load(Write(QStringLiteral("small.ico"), Icon16())));
    const qint64 key = editor::ResolveRGB(ed.TransColor);
    auto check = [&](const char* when) {
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const bool icon = x < 16 && y < 16 && !(x >= 12 && y >= 12);
                ASSERT_EQ(Pixel(x, y), icon ? RGB(200, 20, 30) : key)
                    << when << " " << x << "," << y;
            }
        }
    };
    check("after load");
    EXPECT_EQ(ed.picTarget.BackColor(), ed.TransColor);
    EXPECT_TRUE(ed.picTarget.HasPicture());
    ed.picTarget.PSet(3, 3, RGB(0, 0, 0));
    ed.picTarget.Cls();
    check("after Cls");
    // The edit view shows the canvas.
    EXPECT_EQ(ed.picEdit.Point(12 * 2 + 6, 12 * 2 + 6), RGB(200, 20, 30));
    EXPECT_EQ(ed.picEdit.Point(12 * 13 + 6, 12 * 13 + 6), key);
}

// Partly transparent icon pixels are either shown or left to the key colour, never blended
// with it, so that saving the icon again gives a clean mask.
TEST_F(ImportTest, IconAlphaIsCutAtHalf) {
    const std::vector<Symbol> legend = {
        {.symbol = 'a', .raw = 0x00ff0000u, .expected = 0},            // alpha 0
        {.symbol = 'b', .raw = 0x7fff0000u, .expected = 0},            // alpha 127
        {.symbol = 'c', .raw = 0x80ff0000u, .expected = 0xffff0000u},  // alpha 128
        {.symbol = 'd', .raw = 0xffff0000u, .expected = 0xffff0000u},  // opaque
    };
    const Art art = {"abcd", "abcd", "abcd", "abcd"};
    const QByteArray icon = picture_test::IconFile(
        {picture_test::BitmapEntry(picture_test::BitmapFromArt(32, art, legend))});
    ASSERT_TRUE(Load(Write(QStringLiteral("alpha.ico"), icon)));
    const qint64 key = editor::ResolveRGB(ed.TransColor);
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(Pixel(0, y), key);
        EXPECT_EQ(Pixel(1, y), key);
        EXPECT_EQ(Pixel(2, y), RGB(255, 0, 0));
        EXPECT_EQ(Pixel(3, y), RGB(255, 0, 0));
    }
}

// ---- Which files are accepted --------------------------------------------------------------

struct NameCase {
    const char* name;
    const char* content;  // format of the bytes written
    bool loads;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << '"' << c.name << "\" holding " << c.content << (c.loads ? ": loads" : ": refused");
}

class NameTest : public ImportTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(NameTest, KindIsTheLastExtensionInAnyCase) {
    const NameCase c = GetParam();
    const QImage picture = Solid(32, 32, qRgb(10, 20, 250));
    const QByteArray content = QByteArray(c.content) == "gif"   ? GifBytes(picture)
                               : QByteArray(c.content) == "ico" ? Icon16()
                                                                : Encoded(picture, c.content);
    const QString name = QString::fromUtf8(c.name);
    Write(name, content);
    QString error;
    EXPECT_EQ(Load(name, &error), c.loads) << error.toStdString();
    if (c.loads) {
        EXPECT_NE(Pixel(1, 1), kMarker);
    } else {
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(Pixel(1, 1), kMarker);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, NameTest,
    ::testing::Values(NameCase{.name = "Photo.JPG", .content = "jpg", .loads = true},
                      NameCase{.name = "photo.jpg", .content = "jpg", .loads = true},
                      NameCase{.name = "anim.gif", .content = "gif", .loads = true},
                      NameCase{.name = "Icon.ICO", .content = "ico", .loads = true},
                      NameCase{.name = "archive.tar.bmp", .content = "bmp", .loads = true},
                      NameCase{.name = "bmp", .content = "bmp", .loads = true},
                      NameCase{.name = "photo.jpeg", .content = "jpg", .loads = false},
                      NameCase{.name = "photo.png", .content = "png", .loads = false},
                      NameCase{.name = "readme", .content = "bmp", .loads = false},
                      NameCase{.name = "readme.txt", .content = "bmp", .loads = false},
                      NameCase{.name = "photo.jpg.png", .content = "jpg", .loads = false}),
    [](const auto& row) {
        std::string s = row.param.name;
        for (char& ch : s)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return s;
    });

// ---- Files that cannot be read change nothing -----------------------------------------------

class BadFileTest : public ImportTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(BadFileTest, FailsAndLeavesCanvasAndViewAsTheyWere) {
    const BadFile& c = BadFiles()[GetParam()];
    const QString name = QString::fromUtf8(c.name);
    if (c.bytes) Write(name, c.bytes());
    ed.picTarget.PSet(5, 5, RGB(1, 2, 3));  // something drawn since the last Cls
    editor::RedrawEdit(ed);
    const QImage canvas = ed.picTarget.Image(), view = ed.picEdit.Image();

    QString error;
    EXPECT_FALSE(files::DecodeImageFile(dir.path(), name).has_value());
    EXPECT_FALSE(Load(name, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ed.picTarget.Image(), canvas);
    EXPECT_EQ(ed.picEdit.Image(), view);
    EXPECT_EQ(ed.picTarget.BackColor(), kMarker);
    EXPECT_FALSE(ed.picTarget.HasPicture());
}

INSTANTIATE_TEST_SUITE_P(Files, BadFileTest, ::testing::Range<std::size_t>(0, BadFiles().size()),
                         [](const auto& row) {
                             std::string s = BadFiles()[row.param].name;
                             for (char& ch : s)
                                 if (ch == '.') ch = '_';
                             return s;
                         });

// The good files the bad ones are cut from load, so the failures above are the damage's doing.
TEST_F(ImportTest, UndamagedFixturesLoad) {
    EXPECT_TRUE(Load(Write(QStringLiteral("good.jpg"), Jpg())));
    EXPECT_TRUE(Load(Write(QStringLiteral("good.gif"), Gif())));
    EXPECT_TRUE(Load(Write(QStringLiteral("good.bmp"), Bmp())));
    EXPECT_TRUE(Load(Write(QStringLiteral("good.ico"), Icon16())));
}

TEST_F(ImportTest, EmptyFileNameIsNoDocument) {
    EXPECT_FALSE(files::DecodeImageFile(dir.path(), QString()).has_value());
    EXPECT_EQ(Pixel(0, 0), kMarker);
}

// ---- Special files ---------------------------------------------------------------------------

// Only regular files are read: a FIFO would hold the load until something writes into it, a
// device such as /dev/zero never ends, and a file over the size cap is not read whatever it
// starts with.
TEST_F(ImportTest, OnlyRegularFilesWithinTheCapAreRead) {
    const QByteArray bmp = Encoded(Solid(8, 8, 0xff3040c0u), "bmp");
    struct Row {
        const char* name;
        std::function<bool(const QString& path)> make;
        bool loads;
    };
    const Row rows[] = {
        {.name = "fifo.bmp",
         .make = [](const QString& p) { return ::mkfifo(QFile::encodeName(p), 0600) == 0; },
         .loads = false},
        {.name = "fifo.ico",
         .make = [](const QString& p) { return ::mkfifo(QFile::encodeName(p), 0600) == 0; },
         .loads = false},
        {.name = "folder.bmp",
         .make = [](const QString& p) { return QDir().mkdir(p); },
         .loads = false},
        {.name = "socket.gif",
         .make =
             [](const QString& p) {
                 const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                 sockaddr_un address{};
                 address.sun_family = AF_UNIX;
                 const QByteArray name = QFile::encodeName(p);
                 if (fd < 0 || name.size() >= qsizetype(sizeof address.sun_path)) return false;
                 std::copy(name.begin(), name.end(), address.sun_path);
                 const bool bound =
                     ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
                 ::close(fd);  // the socket file stays
                 return bound;
             },
         .loads = false},
        {.name = "zero.bmp",
         .make = [](const QString& p) { return QFile::link("/dev/zero", p); },
         .loads = false},
        {.name = "null.ico",
         .make = [](const QString& p) { return QFile::link("/dev/null", p); },
         .loads = false},
        {.name = "urandom.jpg",
         .make = [](const QString& p) { return QFile::link("/dev/urandom", p); },
         .loads = false},
        // A picture followed by enough nothing to pass the cap (sparse, so it costs no disk).
        {.name = "huge.jpg",
         .make =
             [](const QString& p) {
                 QFile f(p);
                 return f.open(QIODevice::WriteOnly) && f.write(Jpg()) > 0 &&
                        f.resize(picture::kMaxPictureFileSize + 1);
             },
         .loads = false},
        {.name = "cap.bmp",
         .make =
             [&](const QString& p) {
                 QFile f(p);
                 return f.open(QIODevice::WriteOnly) && f.write(bmp) > 0 &&
                        f.resize(picture::kMaxPictureFileSize);
             },
         .loads = true},
        {.name = "link.bmp",
         .make =
             [&](const QString& p) {
                 Write(QStringLiteral("target.bmp"), bmp);
                 return QFile::link(dir.filePath(QStringLiteral("target.bmp")), p);
             },
         .loads = true},
    };
    for (const Row& row : rows) {
        const QString name = QString::fromLatin1(row.name);
        ASSERT_TRUE(row.make(dir.filePath(name))) << row.name;
        ed.picTarget.Cls();
        QString error;
        EXPECT_EQ(Load(name, &error), row.loads) << row.name;
        EXPECT_EQ(error.isEmpty(), row.loads) << row.name << ": " << error.toStdString();
        EXPECT_EQ(Pixel(4, 4), row.loads ? RGB(0x30, 0x40, 0xc0) : kMarker) << row.name;
    }
}

// ---- Pixel budget ----------------------------------------------------------------------------

// A picture may declare at most the budget's pixels, whatever the file holds. The JPEG rows
// patch the frame size of a small file: the decoder would size its buffers by it (for a
// progressive one, gigabytes), while a baseline one of 12000x12000 is decoded scaled down.
struct BudgetRow {
    const char* name;
    const char* file;
    std::function<QByteArray()> bytes;
    qint64 budget;
    bool loads;
};

const std::vector<BudgetRow>& BudgetRows() {
    const auto small = [] { return JpegBytes(Solid(16, 16, 0xff20a040u), false); };
    const auto smallProgressive = [] { return JpegBytes(Solid(16, 16, 0xff20a040u), true); };
    const auto wideFrame = [] {
        QByteArray gif = GifBytes(Solid(100, 100, 0xff20a040u));
        picture_test::Put16(gif, 6, 10);  // a 10x10 screen, which the image overflows
        picture_test::Put16(gif, 8, 10);
        return gif;
    };
    const qint64 budget = picture::kPixelBudget;
    // The largest square within the pixel budget, and the side one more.
    const int side = LargestSquareSide(budget);
    static const std::vector<BudgetRow> rows = {
        {.name = "jpg_8000x8000",
         .file = "a.jpg",
         .bytes = [=] { return WithFrameSize(small(), 8000, 8000); },
         .budget = budget,
         .loads = true},
        {.name = "jpg_largest_square_within",
         .file = "a.jpg",
         .bytes = [=] { return WithFrameSize(small(), side, side); },
         .budget = budget,
         .loads = true},
        {.name = "jpg_next_square_over",
         .file = "a.jpg",
         .bytes = [=] { return WithFrameSize(small(), side + 1, side + 1); },
         .budget = budget,
         .loads = false},
        {.name = "jpg_wide_within",
         .file = "a.jpg",
         .bytes = [=] { return WithFrameSize(small(), 65000, int(budget / 65000)); },
         .budget = budget,
         .loads = true},
        {.name = "jpg_wide_over",
         .file = "a.jpg",
         .bytes = [=] { return WithFrameSize(small(), 65000, int(budget / 65000) + 1); },
         .budget = budget,
         .loads = false},
        {.name = "progressive_30000x30000",
         .file = "a.jpg",
         .bytes = [=] { return WithFrameSize(smallProgressive(), 30000, 30000); },
         .budget = budget,
         .loads = false},
        {.name = "progressive_photo",
         .file = "a.jpg",
         .bytes = [] { return JpegBytes(PhotoLike(600, 400), true); },
         .budget = budget,
         .loads = true},
        {.name = "jpg_at",
         .file = "a.jpg",
         .bytes = [] { return JpegBytes(Solid(100, 100, 0xff20a040u), false); },
         .budget = 10000,
         .loads = true},
        {.name = "jpg_over",
         .file = "a.jpg",
         .bytes = [] { return JpegBytes(Solid(100, 100, 0xff20a040u), false); },
         .budget = 9999,
         .loads = false},
        {.name = "gif_at",
         .file = "a.gif",
         .bytes = [] { return GifBytes(Solid(100, 100, 0xff20a040u)); },
         .budget = 10000,
         .loads = true},
        {.name = "gif_over",
         .file = "a.gif",
         .bytes = [] { return GifBytes(Solid(100, 100, 0xff20a040u)); },
         .budget = 9999,
         .loads = false},
        {.name = "gif_image_beyond_screen_over",
         .file = "a.gif",
         .bytes = wideFrame,
         .budget = 9999,
         .loads = false},
        {.name = "bmp_at",
         .file = "a.bmp",
         .bytes = [] { return Encoded(Solid(100, 100, 0xff20a040u), "bmp"); },
         .budget = 10000,
         .loads = true},
        {.name = "bmp_over",
         .file = "a.bmp",
         .bytes = [] { return Encoded(Solid(100, 100, 0xff20a040u), "bmp"); },
         .budget = 9999,
         .loads = false},
        {.name = "bmp_top_down_over",
         .file = "a.bmp",
         .bytes = [] { return BmpFile(Solid(100, 100, 0xff20a040u), 24, 40, true); },
         .budget = 9999,
         .loads = false},
    };
    return rows;
}

class BudgetTest : public ImportTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(BudgetTest, PictureOverTheBudgetIsRefusedBeforeDecoding) {
    const BudgetRow& row = BudgetRows()[GetParam()];
    const QString name = Write(QString::fromLatin1(row.file), row.bytes());
    QString error;
    const std::optional<picture::ImportedPicture> picture =
        files::DecodeImageFile(dir.path(), name, &error, row.budget);
    ASSERT_EQ(picture.has_value(), row.loads) << error.toStdString();
    if (!picture) {
        EXPECT_FALSE(error.isEmpty());
        return;
    }
    EXPECT_LE(qint64(picture->size.width()) * picture->size.height(), row.budget);
    files::PlaceImage(ed, *picture);
    EXPECT_NE(Pixel(16, 16), kMarker);
}

INSTANTIATE_TEST_SUITE_P(Rows, BudgetTest, ::testing::Range<std::size_t>(0, BudgetRows().size()),
                         [](const auto& row) { return std::string(BudgetRows()[row.param].name); });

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

// ---- Thin pictures ------------------------------------------------------------------------

// A picture fitted thinner than a pixel fills the one row or column in which its middle falls
// (the canvas's middle, 16), with its own colours along its length: the first half of it red,
// the second blue.
struct ThinRow {
    int width, height;
};

void PrintTo(const ThinRow& r, std::ostream* os) {
    *os << r.width << "x" << r.height;
}

class ThinTest : public ImportTest, public ::testing::WithParamInterface<ThinRow> {};

TEST_P(ThinTest, ThinPictureDrawsOneRowOrColumn) {
    const ThinRow row = GetParam();
    const bool tall = row.height > row.width;
    const QRgb red = qRgb(220, 0, 0), blue = qRgb(0, 0, 220);
    QImage picture(row.width, row.height, QImage::Format_RGB32);
    for (int y = 0; y < row.height; ++y)
        for (int x = 0; x < row.width; ++x)
            picture.setPixel(x, y, (tall ? y < row.height / 2 : x < row.width / 2) ? red : blue);
    ASSERT_TRUE(Load(Write(QStringLiteral("thin.bmp"), Encoded(picture, "bmp"))));
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const int along = tall ? y : x, across = tall ? x : y;
            const qint64 want = across != 16 ? kMarker
                                : along < 16 ? editor::FromQRgb(red)
                                             : editor::FromQRgb(blue);
            ASSERT_EQ(Pixel(x, y), want) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ThinTest,
                         ::testing::Values(ThinRow{1, 5000}, ThinRow{5000, 1}, ThinRow{64, 1},
                                           ThinRow{1, 64}, ThinRow{1000, 10}, ThinRow{10, 1000},
                                           ThinRow{4, 200}, ThinRow{2, 66}),
                         [](const auto& row) {
                             return SizeName(row.param.width, row.param.height);
                         });

// ---- One resampling step -------------------------------------------------------------------

// Colour noise: every pixel differs from its neighbours, so that any blur or shift shows.
QImage Noise(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    quint32 seed = 99991;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            row[x] = 0xff000000u | seed >> 8;
        }
    }
    return image;
}

class FitAccuracyTest : public ImportTest, public ::testing::WithParamInterface<QSize> {};

// Each canvas pixel that the fitted picture covers fully is the exact area average of the
// picture over that pixel (ExactFit).
TEST_P(FitAccuracyTest, EveryFullyCoveredPixelIsTheExactAreaAverage) {
    const QSize size = GetParam();
    const int w = size.width(), h = size.height();
    const QImage picture = Noise(w, h);
    QString error;
    ASSERT_TRUE(Load(Write(QStringLiteral("noise.bmp"), Encoded(picture, "bmp")), &error))
        << error.toStdString();
    const ExactCanvas exact = ExactFit(picture);
    const double k = 32.0 / std::max(w, h);
    constexpr double kEps = 1e-9;
    int checked = 0, worst = 0;
    for (int cy = 0; cy < 32; ++cy) {
        for (int cx = 0; cx < 32; ++cx) {
            const ExactPixel& pixel = exact[std::size_t(cy)][std::size_t(cx)];
            if (!pixel.whole) continue;
            const std::array<double, 3> off = LevelsOff(ed.picTarget.Image().pixel(cx, cy), pixel);
            for (int c = 0; c < 3; ++c) {
                const int levels = int(std::ceil(off[std::size_t(c)] - kEps));
                worst = std::max(worst, levels);
                ASSERT_LE(levels, 1) << cx << "," << cy << " channel " << c;
            }
            ++checked;
        }
    }
    // Only the edge rows or columns that the picture covers in part are left out.
    EXPECT_GE(checked, 30 * std::min(32, int(std::floor(std::min(w, h) * k))));
    EXPECT_LE(worst, 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FitAccuracyTest,
                         ::testing::Values(QSize(33, 32), QSize(32, 33), QSize(64, 62),
                                           QSize(600, 400), QSize(6000, 4000), QSize(32, 32),
                                           QSize(64, 64), QSize(16, 16), QSize(128, 64),
                                           QSize(96, 96), QSize(8, 16)),
                         [](const auto& row) {
                             return SizeName(row.param.width(), row.param.height());
                         });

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
    EXPECT_EQ(picture::FindPictureKind(QStringLiteral("a.png")), nullptr);
}

// ---- Pictures held in memory ----------------------------------------------------------------

// PNG, which no file of the table is, decodes by Qt's reader; placed, it covers its fit as a
// bitmap of the same pixels does.
TEST_F(ImportTest, PngDataIsFittedAsTheSameBitmapIs) {
    const QImage picture = PhotoLike(50, 20);
    const auto png = picture::DecodePictureData(Encoded(picture, "png"));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->size, QSize(50, 20));
    files::PlaceImage(ed, *png);
    const QImage fromPng = ed.picTarget.Image();
    ed.picTarget.Cls();
    ASSERT_TRUE(Load(Write(QStringLiteral("same.bmp"), Encoded(picture, "bmp"))));
    EXPECT_EQ(ed.picTarget.Image(), fromPng);
}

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
