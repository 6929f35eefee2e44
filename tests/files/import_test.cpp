#include "files/import.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "editor/editview.h"
#include "files/picturecheck.h"
#include "icofixture.h"

namespace {

using editor::RGB;
using files_test::Art;
using files_test::Symbol;

constexpr editor::ColorValue kMarker = RGB(0, 160, 0);  // what the canvas showed before

// ---- Picture files written by the test ------------------------------------------------------

QByteArray Encoded(const QImage& image, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, quality)) << format;
    return bytes;
}

// Qt cannot write GIF, so a minimal GIF89a writer: a palette of the picture's colours (at most
// 256) and LZW codes kept at 9 bits by a clear code before the table would grow.
QByteArray GifBytes(const QImage& in) {
    const QImage image = in.convertToFormat(QImage::Format_RGB32);
    std::vector<QRgb> palette;
    std::vector<int> indices;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y) | 0xff000000u;
            auto it = std::find(palette.begin(), palette.end(), c);
            if (it == palette.end() && palette.size() < 256) it = palette.insert(palette.end(), c);
            indices.push_back(it == palette.end() ? 0 : int(it - palette.begin()));
        }
    }
    palette.resize(256, 0xff000000u);
    QByteArray b("GIF89a");
    auto u16 = [&](int v) {
        b.append(char(v & 0xff));
        b.append(char(v >> 8));
    };
    u16(image.width());
    u16(image.height());
    b.append(char(0xF7)).append('\0').append('\0');  // global table of 256 colours
    for (QRgb c : palette) b.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
    b.append(',');
    u16(0);
    u16(0);
    u16(image.width());
    u16(image.height());
    b.append('\0').append(char(8));  // no local table; LZW minimum code size 8
    QByteArray codes;
    quint32 bits = 0;
    int count = 0;
    auto put = [&](int code) {
        bits |= quint32(code) << count;
        for (count += 9; count >= 8; count -= 8, bits >>= 8) codes.append(char(bits & 0xff));
    };
    put(256);
    int run = 0;
    for (int i : indices) {
        put(i);
        if (++run == 254) {
            put(256);
            run = 0;
        }
    }
    put(257);
    if (count > 0) codes.append(char(bits & 0xff));
    for (qsizetype i = 0; i < codes.size(); i += 255) {
        const qsizetype n = std::min<qsizetype>(255, codes.size() - i);
        b.append(char(n)).append(codes.mid(i, n));
    }
    b.append('\0').append(';');
    return b;
}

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
QImage Solid(int width, int height, QRgb color) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Noise over a gradient, so that JPEG sizes and decode times are those of a photo.
QImage PhotoLike(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int n = int(seed >> 27);
            row[x] = qRgb(std::min(255, x * 200 / width + n), std::min(255, y * 200 / height + n),
                          std::min(255, 100 + n));
        }
    }
    return image;
}

// A 16x16 icon: a 24-bit bitmap with a transparent 4x4 corner at its bottom-right.
QByteArray Icon16() {
    files_test::Bitmap bitmap = files_test::Solid(16, 16, qRgb(200, 20, 30));
    for (int y = 12; y < 16; ++y)
        for (int x = 12; x < 16; ++x) bitmap.mask[std::size_t(y * 16 + x)] = true;
    return files_test::IconFile({files_test::BitmapEntry(bitmap)});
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
    int width, height;
    int left, top, right, bottom;  // covered canvas pixels, inclusive
};

class CoverageTest : public ImportTest, public ::testing::WithParamInterface<Coverage> {};

TEST_P(CoverageTest, SolidPictureCoversExactlyItsFit) {
    const Coverage c = GetParam();
    const QRgb red = qRgb(220, 0, 0);
    ASSERT_TRUE(
        Load(Write(QStringLiteral("p.bmp"), Encoded(Solid(c.width, c.height, red), "bmp"))));
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool in = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
            ASSERT_EQ(Pixel(x, y), in ? editor::FromQRgb(red) : kMarker) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, CoverageTest,
                         ::testing::Values(Coverage{"w33x32", 33, 32, 0, 0, 31, 31},
                                           Coverage{"w32x33", 32, 33, 0, 0, 31, 31},
                                           Coverage{"w48x32", 48, 32, 0, 5, 31, 26},
                                           Coverage{"w16x8_enlarged", 16, 8, 0, 8, 31, 23},
                                           Coverage{"w1x4_thin", 1, 4, 12, 0, 19, 31},
                                           Coverage{"w2000x1000_large", 2000, 1000, 0, 8, 31, 23}),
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

TEST_F(ImportTest, LargeJpegLandsInItsRowsWithItsColour) {
    const QRgb blue = qRgb(30, 60, 200);
    ASSERT_TRUE(
        Load(Write(QStringLiteral("big.jpg"), Encoded(Solid(3000, 1500, blue), "jpg", 95))));
    for (int x = 0; x < 32; ++x) {
        EXPECT_EQ(Pixel(x, 7), kMarker);
        EXPECT_EQ(Pixel(x, 24), kMarker);
        for (int y = 8; y < 24; ++y) {
            const qint64 p = Pixel(x, y);
            ASSERT_NEAR(int(p & 0xff), qRed(blue), 4) << x << "," << y;
            ASSERT_NEAR(int(p >> 16 & 0xff), qBlue(blue), 4) << x << "," << y;
        }
    }
}

// A photo whose full decode the reader's memory limit refuses still loads: it is decoded at
// reduced size. A bitmap as large is refused instead of crashing.
TEST_F(ImportTest, JpegIsDecodedSmallEnoughForTheMemoryLimit) {
    const QString jpg = Write(QStringLiteral("photo.jpg"), Encoded(PhotoLike(2400, 1600), "jpg"));
    const QString bmp = Write(QStringLiteral("photo.bmp"), Encoded(PhotoLike(1000, 1000), "bmp"));
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(2);  // megabytes: the full photo needs 15
    const std::optional<files::ImportedPicture> photo = files::DecodeImageFile(dir.path(), jpg);
    const bool bitmapLoaded = Load(bmp);
    QImageReader::setAllocationLimit(limit);

    ASSERT_TRUE(photo.has_value());
    EXPECT_EQ(photo->size, QSize(2400, 1600));
    EXPECT_EQ(photo->image.size(), QSize(files::kJpegDecodeSide, files::kJpegDecodeSide * 2 / 3));
    EXPECT_FALSE(bitmapLoaded);
    EXPECT_EQ(Pixel(16, 16), kMarker);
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
        {'a', 0x00ff0000u, false, 0},            // alpha 0
        {'b', 0x7fff0000u, false, 0},            // alpha 127
        {'c', 0x80ff0000u, false, 0xffff0000u},  // alpha 128
        {'d', 0xffff0000u, false, 0xffff0000u},  // opaque
    };
    const Art art = {"abcd", "abcd", "abcd", "abcd"};
    const QByteArray icon =
        files_test::IconFile({files_test::BitmapEntry(files_test::BitmapFromArt(32, art, legend))});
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
    ::testing::Values(NameCase{"Photo.JPG", "jpg", true}, NameCase{"photo.jpg", "jpg", true},
                      NameCase{"anim.gif", "gif", true}, NameCase{"Icon.ICO", "ico", true},
                      NameCase{"archive.tar.bmp", "bmp", true}, NameCase{"bmp", "bmp", true},
                      NameCase{"photo.jpeg", "jpg", false}, NameCase{"photo.png", "png", false},
                      NameCase{"readme", "bmp", false}, NameCase{"readme.txt", "bmp", false},
                      NameCase{"photo.jpg.png", "jpg", false}),
    [](const auto& row) {
        std::string s = row.param.name;
        for (char& ch : s)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return s;
    });

// ---- Files that cannot be read change nothing -----------------------------------------------

struct BadFile {
    const char* name;
    std::function<QByteArray()> bytes;  // nullptr: no file at all
};

QByteArray Cut(const QByteArray& bytes, qsizetype keep) {
    return bytes.left(keep);
}
QByteArray Patched(QByteArray bytes, qsizetype at, const QByteArray& with) {
    return bytes.replace(at, with.size(), with);
}

QByteArray Jpg() {
    return Encoded(PhotoLike(64, 48), "jpg");
}
QByteArray Gif() {
    return GifBytes(PhotoLike(40, 30));
}
QByteArray Bmp() {
    return Encoded(PhotoLike(40, 30), "bmp");
}

const std::vector<BadFile>& BadFiles() {
    static const std::vector<BadFile> cases = {
        {"missing.bmp", nullptr},
        {"empty.jpg", [] { return QByteArray(); }},
        {"half.jpg", [] { return Cut(Jpg(), Jpg().size() / 2); }},
        {"no_end.jpg", [] { return Cut(Jpg(), Jpg().size() - 2); }},
        {"headers_only.jpg", [] { return Cut(Jpg(), 300); }},
        // A segment length that runs past the end of the file.
        {"bad_segment.jpg", [] { return Patched(Jpg(), 4, QByteArray("\xff\xf0", 2)); }},
        {"png_inside.jpg", [] { return Encoded(Solid(8, 8, 0xff00ff00u), "png"); }},
        {"half.gif", [] { return Cut(Gif(), Gif().size() / 2); }},
        {"no_end.gif", [] { return Cut(Gif(), Gif().size() - 2); }},
        {"bad_block.gif", [] { return Patched(Gif(), 13 + 768, QByteArray("X")); }},
        {"bad_code_size.gif", [] { return Patched(Gif(), 13 + 768 + 10, QByteArray("\x0f")); }},
        {"half.bmp", [] { return Cut(Bmp(), Bmp().size() / 2); }},
        {"one_short.bmp", [] { return Cut(Bmp(), Bmp().size() - 1); }},
        {"bad_offset.bmp", [] { return Patched(Bmp(), 10, QByteArray("\xff\xff\xff\x00", 4)); }},
        {"png_inside.bmp", [] { return Encoded(Solid(8, 8, 0xff00ff00u), "png"); }},
        {"half.ico", [] { return Cut(Icon16(), Icon16().size() / 2); }},
        {"one_short.ico", [] { return Cut(Icon16(), Icon16().size() - 1); }},
        // The entry's data offset points past the end.
        {"bad_offset.ico", [] { return Patched(Icon16(), 18, QByteArray("\x00\x00\x01\x00", 4)); }},
        {"not_an_icon.ico", [] { return Encoded(Solid(8, 8, 0xff00ff00u), "bmp"); }},
        {"text.gif", [] { return QByteArray("GIF is what this is not"); }},
    };
    return cases;
}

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

// ---- The completeness check on its own -----------------------------------------------------

// Every cut of a picture file is noticed, wherever it falls.
TEST(PictureCheck, EveryCutIsNoticed) {
    struct Kind {
        const char* kind;
        QByteArray bytes;
    };
    for (const Kind& k : {Kind{"jpg", Jpg()}, Kind{"gif", Gif()}, Kind{"bmp", Bmp()}}) {
        const QString kind = QString::fromLatin1(k.kind);
        ASSERT_TRUE(files::IsWholePicture(kind, k.bytes)) << k.kind;
        // A GIF may lose its trailer (the last byte) and still be whole.
        const qsizetype whole = kind == u"gif" ? k.bytes.size() - 1 : k.bytes.size();
        for (qsizetype keep = 0; keep < whole; ++keep) {
            QString error;
            ASSERT_FALSE(files::IsWholePicture(kind, k.bytes.left(keep), &error))
                << k.kind << " cut to " << keep;
            ASSERT_FALSE(error.isEmpty());
        }
    }
}

// RLE bitmaps end at their end code, not at a byte count.
TEST(PictureCheck, RleBitmapEndsAtItsEndCode) {
    // 4x2 RLE8: a run of 4 of index 1, end of line, a run of 4, end of bitmap.
    QByteArray bmp(14 + 40 + 8, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    files_test::Put32(bmp, 10, 14 + 40 + 8);
    files_test::Put32(bmp, 14, 40);
    files_test::Put32(bmp, 18, 4);
    files_test::Put32(bmp, 22, 2);
    files_test::Put16(bmp, 26, 1);
    files_test::Put16(bmp, 28, 8);
    files_test::Put32(bmp, 30, 1);
    const QByteArray rle("\x04\x01\x00\x00\x04\x01\x00\x01", 8);
    EXPECT_TRUE(files::IsWholePicture(QStringLiteral("bmp"), bmp + rle));
    EXPECT_FALSE(files::IsWholePicture(QStringLiteral("bmp"), bmp + rle.left(5)));
}

}  // namespace
