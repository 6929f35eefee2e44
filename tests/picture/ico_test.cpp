/*
 * Tests for the icon reader: each test builds an icon or cursor file in memory with the
 * picture_test fixture helpers, passes the bytes to ReadIcon (or writes them to disk for
 * ReadIconFile) and checks the result or the refusal. The depth table turns small Art strings into
 * bitmaps through a legend that gives, for each symbol, the stored value, the mask bit and the
 * expected ARGB pixel; the same legend also yields the expected image. Other tests cover PNG
 * entries, cursor files, which entry is chosen, malformed and truncated files, damaged bytes and a
 * 32-bit entry without its mask. Malformed files come from one valid 4x4 file whose fields are
 * patched at fixed offsets, one copy per case.
 */
#include "picture/ico.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>

#include "support/icofixture.h"
#include "support/qtprint.h"

namespace picture {
namespace {

using picture_test::Art;
using picture_test::Bitmap;
using picture_test::Entry;
using picture_test::Symbol;

// Expected value for each pixel that should end up fully transparent: every masked '.' in the
// tables below and the alpha-0 '.' of the alpha rows.
constexpr QRgb kClear = 0;  // expected: transparent, colour irrelevant

// Odd widths so that every depth needs row padding; no row or column alike, so a flip shows.
const Art kTwoColours = {
    "KW..K",
    "WKW.K",
    "..KWW",
    "K.W.K",
};
// Six colour symbols plus the masked '.', so the indexed depths read several distinct palette
// positions and the direct-colour depths several distinct channel mixes.
const Art kSixColours = {
    "RGB.K",
    "GB..W",
    "B.RGY",
    "..KWR",
};
// 33 wide: the mask rows take 8 bytes and a pixel sits past the first 32 bits.
const Art kWide = {
    "K.WK.WK.WK.WK.WK.WK.WK.WK.WK.WK.W",
    ".WK.WK.WK.WK.WK.WK.WK.WK.WK.WK.WK",
};

// Sixteen distinct colours; entry 9, for example, is qRgb(144, 111, 63).
std::vector<QRgb> Palette16() {
    std::vector<QRgb> p;
    for (int i = 0; i < 16; ++i) p.push_back(qRgb(i * 16, 255 - i * 16, i * 7));
    return p;
}
// Shorter than 256 entries, so the pixels start right after clrUsed colours.
std::vector<QRgb> Palette200() {
    std::vector<QRgb> p;
    // The mask keeps green within a byte: entry 150 is qRgb(150, 450 & 0xff = 194, 105).
    for (int i = 0; i < 200; ++i) p.push_back(qRgb(i, (i * 3) & 0xff, 255 - i));
    return p;
}

// One row of the depth table: compression 3 with masks gives a bit-field layout, the palette is
// used by the indexed depths, and the legend maps each Art symbol to its stored value, mask bit
// and expected pixel.
struct DepthCase {
    const char* name;
    int bits;
    quint32 compression = 0;
    std::vector<quint32> masks = {};
    std::vector<QRgb> palette = {};
    Art art;
    std::vector<Symbol> legend;
};

// The palettes are built first so the legends can take their expected colours straight from them;
// in the indexed rows '.' stores the same index as a visible symbol, so only its mask bit can make
// it transparent.
std::vector<DepthCase> DepthCases() {
    const std::vector<QRgb> p16 = Palette16();
    const std::vector<QRgb> p200 = Palette200();
    // The 16-bit expectations widen each field by repeating its top bits: a 5-bit 16 gives 16 << 3
    // | 16 >> 2 = 132, and a 6-bit green 32 gives 32 << 2 | 32 >> 4 = 130.
    return {
        {.name = "1-bit",
         .bits = 1,
         .palette = {qRgb(10, 20, 30), qRgb(200, 100, 50)},
         .art = kTwoColours,
         .legend = {{.symbol = 'K', .raw = 0, .expected = qRgb(10, 20, 30)},
                    {.symbol = 'W', .raw = 1, .expected = qRgb(200, 100, 50)},
                    {.symbol = '.', .raw = 1, .maskBit = true, .expected = kClear}}},
        {.name = "1-bit, 33 wide",
         .bits = 1,
         .palette = {qRgb(10, 20, 30), qRgb(200, 100, 50)},
         .art = kWide,
         .legend = {{.symbol = 'K', .raw = 0, .expected = qRgb(10, 20, 30)},
                    {.symbol = 'W', .raw = 1, .expected = qRgb(200, 100, 50)},
                    {.symbol = '.', .raw = 0, .maskBit = true, .expected = kClear}}},
        {.name = "4-bit",
         .bits = 4,
         .palette = p16,
         .art = kSixColours,
         .legend = {{.symbol = 'R', .raw = 9, .expected = p16[9]},
                    {.symbol = 'G', .raw = 3, .expected = p16[3]},
                    {.symbol = 'B', .raw = 15, .expected = p16[15]},
                    {.symbol = 'K', .raw = 0, .expected = p16[0]},
                    {.symbol = 'W', .raw = 1, .expected = p16[1]},
                    {.symbol = 'Y', .raw = 12, .expected = p16[12]},
                    {.symbol = '.', .raw = 9, .maskBit = true, .expected = kClear}}},
        {.name = "8-bit, 200 colours",
         .bits = 8,
         .palette = p200,
         .art = kSixColours,
         .legend = {{.symbol = 'R', .raw = 150, .expected = p200[150]},
                    {.symbol = 'G', .raw = 7, .expected = p200[7]},
                    {.symbol = 'B', .raw = 199, .expected = p200[199]},
                    {.symbol = 'K', .raw = 0, .expected = p200[0]},
                    {.symbol = 'W', .raw = 128, .expected = p200[128]},
                    {.symbol = 'Y', .raw = 64, .expected = p200[64]},
                    {.symbol = '.', .raw = 150, .maskBit = true, .expected = kClear}}},
        {.name = "16-bit 5-5-5",
         .bits = 16,
         .art = kSixColours,
         .legend = {{.symbol = 'R', .raw = 0x7c00, .expected = qRgb(255, 0, 0)},
                    {.symbol = 'G', .raw = 0x03e0, .expected = qRgb(0, 255, 0)},
                    {.symbol = 'B', .raw = 0x001f, .expected = qRgb(0, 0, 255)},
                    {.symbol = 'K', .raw = 0x0000, .expected = qRgb(0, 0, 0)},
                    // The unused top bit changes nothing.
                    {.symbol = 'W', .raw = 0xffff, .expected = qRgb(255, 255, 255)},
                    {.symbol = 'Y', .raw = 16 << 10 | 16 << 5, .expected = qRgb(132, 132, 0)},
                    {.symbol = '.', .raw = 0x7fff, .maskBit = true, .expected = kClear}}},
        {.name = "16-bit 5-6-5 bit fields",
         .bits = 16,
         .compression = 3,
         .masks = {0xf800, 0x07e0, 0x001f},
         .art = kSixColours,
         .legend = {{.symbol = 'R', .raw = 0xf800, .expected = qRgb(255, 0, 0)},
                    {.symbol = 'G', .raw = 0x07e0, .expected = qRgb(0, 255, 0)},
                    {.symbol = 'B', .raw = 0x001f, .expected = qRgb(0, 0, 255)},
                    {.symbol = 'K', .raw = 0x0000, .expected = qRgb(0, 0, 0)},
                    {.symbol = 'W', .raw = 0xffff, .expected = qRgb(255, 255, 255)},
                    {.symbol = 'Y', .raw = 16 << 11 | 32 << 5, .expected = qRgb(132, 130, 0)},
                    {.symbol = '.', .raw = 0xffff, .maskBit = true, .expected = kClear}}},
        {.name = "24-bit",
         .bits = 24,
         .art = kSixColours,
         .legend = {{.symbol = 'R', .raw = 0xfa0a14, .expected = qRgb(0xfa, 0x0a, 0x14)},
                    {.symbol = 'G', .raw = 0x0afa14, .expected = qRgb(0x0a, 0xfa, 0x14)},
                    {.symbol = 'B', .raw = 0x140afa, .expected = qRgb(0x14, 0x0a, 0xfa)},
                    {.symbol = 'K', .raw = 0x000000, .expected = qRgb(0, 0, 0)},
                    {.symbol = 'W', .raw = 0xffffff, .expected = qRgb(255, 255, 255)},
                    {.symbol = 'Y', .raw = 0xc8c832, .expected = qRgb(0xc8, 0xc8, 0x32)},
                    {.symbol = '.', .raw = 0x123456, .maskBit = true, .expected = kClear}}},
        // The alpha channel rules; the mask bits here contradict it on purpose.
        {.name = "32-bit with alpha",
         .bits = 32,
         .art = kSixColours,
         .legend = {{.symbol = 'R', .raw = 0xfffa0a14, .maskBit = true, .expected = 0xfffa0a14},
                    {.symbol = 'G', .raw = 0x800afa14, .expected = 0x800afa14},
                    {.symbol = 'B', .raw = 0x01140afa, .expected = 0x01140afa},
                    {.symbol = 'K', .raw = 0xff000000, .expected = 0xff000000},
                    {.symbol = 'W', .raw = 0xffffffff, .maskBit = true, .expected = 0xffffffff},
                    {.symbol = 'Y', .raw = 0xc0c8c832, .expected = 0xc0c8c832},
                    {.symbol = '.', .raw = 0x00123456, .expected = kClear}}},
        // No alpha at all: an older writer; the mask decides.
        {.name = "32-bit with zero alpha",
         .bits = 32,
         .art = kSixColours,
         .legend = {{.symbol = 'R', .raw = 0x00fa0a14, .expected = 0xfffa0a14},
                    {.symbol = 'G', .raw = 0x000afa14, .expected = 0xff0afa14},
                    {.symbol = 'B', .raw = 0x00140afa, .expected = 0xff140afa},
                    {.symbol = 'K', .raw = 0x00000000, .expected = 0xff000000},
                    {.symbol = 'W', .raw = 0x00ffffff, .expected = 0xffffffff},
                    {.symbol = 'Y', .raw = 0x00c8c832, .expected = 0xffc8c832},
                    {.symbol = '.', .raw = 0x00123456, .maskBit = true, .expected = kClear}}},
        {.name = "32-bit with zero alpha, 33 wide",
         .bits = 32,
         .art = kWide,
         .legend = {{.symbol = 'K', .raw = 0x00102030, .expected = 0xff102030},
                    {.symbol = 'W', .raw = 0x00ffffff, .expected = 0xffffffff},
                    {.symbol = '.', .raw = 0x00abcdef, .maskBit = true, .expected = kClear}}},
        // Red in the low byte, alpha still on top.
        {.name = "32-bit bit fields",
         .bits = 32,
         .compression = 3,
         .masks = {0x000000ff, 0x0000ff00, 0x00ff0000},
         .art = kSixColours,
         .legend = {{.symbol = 'R', .raw = 0xff140afa, .expected = 0xfffa0a14},
                    {.symbol = 'G', .raw = 0x8014fa0a, .expected = 0x800afa14},
                    {.symbol = 'B', .raw = 0xfffa0a14, .expected = 0xff140afa},
                    {.symbol = 'K', .raw = 0xff000000, .expected = 0xff000000},
                    {.symbol = 'W', .raw = 0xffffffff, .expected = 0xffffffff},
                    {.symbol = 'Y', .raw = 0xff32c8c8, .expected = 0xffc8c832},
                    {.symbol = '.', .raw = 0x00123456, .expected = kClear}}},
    };
}

// Each depth row goes through a one-entry icon file; the SCOPED_TRACE names the failing row, and
// the whole image must match the one built from the same art and legend.
TEST(ReadIcon, EveryDepthGivesItsColoursAndExactlyTheTransparentPixels) {
    for (const DepthCase& c : DepthCases()) {
        SCOPED_TRACE(c.name);
        Bitmap bitmap = picture_test::BitmapFromArt(c.bits, c.art, c.legend);
        bitmap.compression = c.compression;
        bitmap.masks = c.masks;
        bitmap.palette = c.palette;
        QString error;
        const std::optional<QImage> image =
            ReadIcon(picture_test::IconFile({picture_test::BitmapEntry(bitmap)}), &error);
        ASSERT_TRUE(image.has_value()) << error.toStdString();
        // Every depth comes back as ARGB32, including those that store no alpha.
        EXPECT_EQ(image->format(), QImage::Format_ARGB32);
        EXPECT_TRUE(
            picture_test::SamePixels(*image, picture_test::ExpectedFromArt(c.art, c.legend)));
    }
}

// A PNG entry's alpha is taken as it is, partial values included.
TEST(ReadIcon, PngEntryKeepsItsAlpha) {
    QImage png(6, 5, QImage::Format_ARGB32);
    for (int y = 0; y < png.height(); ++y) {
        for (int x = 0; x < png.width(); ++x) {
            // Alpha cycles along the diagonals: (0,0) is 0, (1,0) is 128 and (2,0) is 255.
            const int alpha = (x + y) % 3 == 0 ? 0 : (x + y) % 3 == 1 ? 128 : 255;
            png.setPixel(x, y, qRgba(40 * x, 50 * y, 200, alpha));
        }
    }
    QString error;
    const std::optional<QImage> image =
        ReadIcon(picture_test::IconFile({picture_test::PngEntry(png)}), &error);
    ASSERT_TRUE(image.has_value()) << error.toStdString();
    EXPECT_EQ(image->format(), QImage::Format_ARGB32);
    EXPECT_TRUE(picture_test::SamePixels(*image, png));
}

// A PNG stored without alpha still comes back as ARGB32, with its pixels opaque.
TEST(ReadIcon, OpaquePngWithoutAlphaComesBackOpaque) {
    QImage png(3, 2, QImage::Format_RGB32);
    png.fill(qRgb(1, 2, 3));
    const std::optional<QImage> image =
        ReadIcon(picture_test::IconFile({picture_test::PngEntry(png)}));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->format(), QImage::Format_ARGB32);
    EXPECT_EQ(image->pixel(2, 1), qRgb(1, 2, 3));
}

TEST(ReadIcon, ReadsACursorFileLikeAnIcon) {
    const Art art = {"K.", ".W"};
    const std::vector<Symbol> legend = {
        {.symbol = 'K', .raw = 0x000000, .expected = qRgb(0, 0, 0)},
        {.symbol = 'W', .raw = 0xffffff, .expected = qRgb(255, 255, 255)},
        {.symbol = '.', .raw = 0xffffff, .maskBit = true, .expected = kClear}};
    Entry entry = picture_test::BitmapEntry(picture_test::BitmapFromArt(24, art, legend));
    entry.dirBits = 7;  // a cursor keeps its hot spot where an icon keeps its depth
    // The file is written as type 2, the cursor type; the malformed cases below show that types 0
    // and 3 are refused.
    const std::optional<QImage> image = ReadIcon(picture_test::IconFile({entry}, 2));
    ASSERT_TRUE(image.has_value());
    EXPECT_TRUE(picture_test::SamePixels(*image, picture_test::ExpectedFromArt(art, legend)));
}

// Entries in file order, with the size and solid colour of the one expected to be chosen.
struct ChoiceCase {
    const char* name;
    std::vector<Entry> entries;
    QSize size;
    QRgb color;
};

// Depth defaults to 24 bits, which uses no palette.
Entry Solid(int width, int height, QRgb color, int bits = 24) {
    return picture_test::BitmapEntry(picture_test::Solid(width, height, color, bits));
}
// Changes only the directory's bit count; the bitmap header keeps its own depth.
Entry WithDirBits(Entry e, int bits) {
    e.dirBits = bits;
    return e;
}
QImage SolidPng(int side, QRgb color) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// The cases pin the choice: a 32x32 entry wins over any other size, and among several 32x32 the
// deepest wins; otherwise the largest area wins, then the deepest, and a full tie goes to the
// first entry. "48, 16" uses other colours than "16, 48", so file order alone cannot explain the
// result.
TEST(ReadIcon, ChoosesThe32x32EntryElseTheLargest) {
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255);
    const ChoiceCase cases[] = {
        {"16, 32, 48",
         {Solid(16, 16, red), Solid(32, 32, green), Solid(48, 48, blue)},
         {32, 32},
         green},
        {"48, 32, 16",
         {Solid(48, 48, blue), Solid(32, 32, green), Solid(16, 16, red)},
         {32, 32},
         green},
        {"16, 48", {Solid(16, 16, red), Solid(48, 48, blue)}, {48, 48}, blue},
        {"48, 16", {Solid(48, 48, red), Solid(16, 16, blue)}, {48, 48}, red},
        {"32 beats a deeper 48", {Solid(32, 32, red, 4), Solid(48, 48, green, 32)}, {32, 32}, red},
        {"deepest 32",
         {Solid(32, 32, red, 8), Solid(32, 32, green, 32), Solid(32, 32, blue, 4)},
         {32, 32},
         green},
        {"equal area, deeper",
         {Solid(48, 48, red, 4), Solid(48, 48, green, 24), Solid(16, 16, blue, 32)},
         {48, 48},
         green},
        {"area, not width", {Solid(30, 30, red), Solid(64, 16, green)}, {64, 16}, green},
        {"a tie takes the first", {Solid(32, 32, red), Solid(32, 32, green)}, {32, 32}, red},
        {"directory size 0 is 256",
         {Solid(48, 48, red), Solid(256, 256, green, 1)},
         {256, 256},
         green},
        {"PNG counts as 32-bit",
         {Solid(32, 32, red, 8), picture_test::PngEntry(SolidPng(32, green))},
         {32, 32},
         green},
        // Real files often leave the directory's bit count 0; the bitmap's own header decides.
        {"depth from the bitmap",
         {WithDirBits(Solid(32, 32, red, 8), 32), WithDirBits(Solid(32, 32, green, 24), 0)},
         {32, 32},
         green},
    };
    // Checking opposite corners as well as the size shows the whole image comes from the chosen
    // entry.
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const std::optional<QImage> image = ReadIcon(picture_test::IconFile(c.entries), &error);
        ASSERT_TRUE(image.has_value()) << error.toStdString();
        EXPECT_EQ(image->size(), c.size);
        EXPECT_EQ(image->pixel(0, 0), c.color);
        EXPECT_EQ(image->pixel(c.size.width() - 1, c.size.height() - 1), c.color);
    }
}

// A valid 4x4 24-bit icon: directory at 0, entry at 22 (header 40, pixels 48, mask 16).
constexpr int kEntry = 6;
// The bitmap header starts after the 6-byte file header and one 16-byte directory entry: 6 + 16 =
// 22.
constexpr int kData = 22;
// Fields patched below: entry size at kEntry + 8 and offset at kEntry + 12; width at kData + 4,
// height + 8, bit count + 14, compression + 16, colours used + 32. The 4x4 24-bit colour rows take
// 12 bytes each with no padding, and the mask rows 4 bytes each.
QByteArray Base() {
    return picture_test::IconFile({Solid(4, 4, qRgb(9, 8, 7))});
}
// Takes the bytes by value, so each case patches its own copy and base stays valid.
QByteArray Patch16(QByteArray bytes, int at, quint32 v) {
    picture_test::Put16(bytes, at, v);
    return bytes;
}
QByteArray Patch32(QByteArray bytes, int at, quint32 v) {
    picture_test::Put32(bytes, at, v);
    return bytes;
}
// The entry and the file both end n bytes earlier, so only the bitmap inside is short.
QByteArray CutEntry(QByteArray bytes, int n) {
    // The directory size shrinks with the file, so it still fits; n = 16 removes exactly the 4x4
    // mask, 4 rows of 4 bytes.
    picture_test::Put32(bytes, kEntry + 8, picture_test::Get32(bytes, kEntry + 8) - quint32(n));
    bytes.chop(n);
    return bytes;
}
QByteArray Png(const QImage& image) {
    return picture_test::IconFile({picture_test::PngEntry(image)});
}

// The three valid files are read first, so each refusal below comes from the one change its case
// makes.
TEST(ReadIcon, RefusesMalformedFiles) {
    const QByteArray base = Base();
    ASSERT_TRUE(ReadIcon(base).has_value());
    const QByteArray indexed = picture_test::IconFile({Solid(4, 4, qRgb(9, 8, 7), 8)});
    ASSERT_TRUE(ReadIcon(indexed).has_value());
    const QByteArray png = Png(SolidPng(8, qRgb(1, 2, 3)));
    ASSERT_TRUE(ReadIcon(png).has_value());

    // Examples: "offset + size wraps" gives 0xfffffff0 + 0x40, which wraps to 0x30 in 32 bits;
    // "height over 2 x 256" stores 514, colour and mask rows together, so 257 rows of image; "size
    // past the end" claims one byte more than follows offset 22.
    const std::pair<const char*, QByteArray> cases[] = {
        {"empty", QByteArray()},
        {"header cut short", base.left(4)},
        {"directory cut short", base.left(kEntry + 10)},
        {"reserved field set", Patch16(base, 0, 1)},
        {"type 3", Patch16(base, 2, 3)},
        {"type 0", Patch16(base, 2, 0)},
        {"no images", Patch16(base, 4, 0)},
        {"more images than the directory holds", Patch16(base, 4, 200)},
        {"offset past the end", Patch32(base, kEntry + 12, quint32(base.size()) + 10)},
        {"offset inside the directory", Patch32(base, kEntry + 12, 10)},
        {"size past the end", Patch32(base, kEntry + 8, quint32(base.size() - kData + 1))},
        {"offset + size wraps 32 bits",
         Patch32(Patch32(base, kEntry + 12, 0xfffffff0u), kEntry + 8, 0x40)},
        {"size 0", Patch32(base, kEntry + 8, 0)},
        {"size smaller than the header", Patch32(base, kEntry + 8, 20)},
        {"core header (12 bytes)", Patch32(base, kData, 12)},
        {"header larger than the entry", Patch32(base, kData, 100000)},
        {"header size 0xffffffff", Patch32(base, kData, 0xffffffffu)},
        {"width 0", Patch32(base, kData + 4, 0)},
        {"width 257", Patch32(base, kData + 4, 257)},
        {"huge width", Patch32(base, kData + 4, 100000)},
        {"negative width", Patch32(base, kData + 4, quint32(-4))},
        {"height 0", Patch32(base, kData + 8, 0)},
        {"odd height", Patch32(base, kData + 8, 7)},
        {"negative height", Patch32(base, kData + 8, quint32(-8))},
        {"height over 2 x 256", Patch32(base, kData + 8, 514)},
        {"huge height", Patch32(base, kData + 8, 0x7ffffffe)},
        {"0 bits", Patch16(base, kData + 14, 0)},
        {"7 bits", Patch16(base, kData + 14, 7)},
        {"64 bits", Patch16(base, kData + 14, 64)},
        {"run-length compressed", Patch32(base, kData + 16, 1)},
        {"JPEG compressed", Patch32(base, kData + 16, 4)},
        {"bit fields on 24 bits", Patch32(base, kData + 16, 3)},
        {"colour rows cut short", CutEntry(base, 16 + 1)},
        {"mask missing", CutEntry(base, 16)},
        {"mask cut short", CutEntry(base, 1)},
        {"more colours than 8 bits hold", Patch32(indexed, kData + 32, 300)},
        {"palette cut short", Patch32(indexed, kData + 32, 0)},  // 256 colours wanted, 1 there
        {"PNG wider than 256", Png(SolidPng(300, qRgb(1, 2, 3)).copy(0, 0, 300, 1))},
        {"PNG cut short", CutEntry(png, int(png.size() - kData) / 2)},
        {"PNG without a header", CutEntry(png, int(png.size()) - kData - 12)},
    };
    // Each refusal must also give a non-empty error message, not just an empty result.
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        QString error;
        EXPECT_FALSE(ReadIcon(bytes, &error).has_value());
        EXPECT_FALSE(error.isEmpty());
    }
}

// Two entries of different depths; every prefix of the file, from empty to one byte short, must be
// refused.
TEST(ReadIcon, RefusesEveryTruncationOfAValidFile) {
    const QByteArray full =
        picture_test::IconFile({Solid(16, 16, qRgb(1, 2, 3), 4), Solid(32, 32, qRgb(4, 5, 6), 32)});
    ASSERT_TRUE(ReadIcon(full).has_value());
    for (qsizetype n = 0; n < full.size(); ++n) {
        ASSERT_FALSE(ReadIcon(full.left(n)).has_value()) << "first " << n << " bytes";
    }
}

// Whatever a damaged byte does, the reader either refuses or gives a sane image; running this
// under the address sanitizer shows any read out of bounds.
TEST(ReadIcon, SurvivesEveryDamagedByte) {
    // Partial alpha, so the damaged PNG path also goes through alpha handling.
    const QImage png = SolidPng(4, qRgba(1, 2, 3, 100));
    const QByteArray full =
        picture_test::IconFile({Solid(5, 3, qRgb(1, 2, 3), 8), Solid(5, 3, qRgb(4, 5, 6), 16),
                                picture_test::PngEntry(png)});
    for (qsizetype at = 0; at < full.size(); ++at) {
        // Zero, both sides of the sign boundary and all ones, written at each byte position in
        // turn: four reads per byte.
        for (char value : {char(0x00), char(0x7f), char(0x80), char(0xff)}) {
            QByteArray bytes = full;
            bytes[at] = value;
            const std::optional<QImage> image = ReadIcon(bytes);
            // A refusal is an acceptable outcome; only accepted images are checked.
            if (!image) continue;
            ASSERT_EQ(image->format(), QImage::Format_ARGB32) << "byte " << at;
            ASSERT_GE(image->width(), 1);
            // Width and height of 1 to 256 match the limits the malformed cases enforce.
            ASSERT_LE(image->width(), 256);
            ASSERT_GE(image->height(), 1);
            ASSERT_LE(image->height(), 256);
        }
    }
}

// Writes the valid 4x4 file to a temporary folder and reads it back by path.
TEST(ReadIconFile, ReadsAFileAndRefusesAMissingOne) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("a.ico");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Base());
    file.close();

    const std::optional<QImage> image = ReadIconFile(path);
    ASSERT_TRUE(image.has_value());
    // (3,3) is the last pixel, so the whole solid 4x4 image is checked at its far corner.
    EXPECT_EQ(image->pixel(3, 3), qRgb(9, 8, 7));

    QString error;
    EXPECT_FALSE(ReadIconFile(dir.filePath("missing.ico"), &error).has_value());
    // The error for a missing file names the path.
    EXPECT_TRUE(error.contains("missing.ico")) << error.toStdString();
    // A folder is refused too; the error argument is reused here and only the result is checked.
    EXPECT_FALSE(ReadIconFile(dir.path(), &error).has_value());  // a folder
}

}  // namespace
}  // namespace picture

namespace picture {
namespace {

// Some writers leave out the AND mask of a 32-bit image: its alpha, when it has any, decides;
// without alpha every pixel shows. Smaller depths need their mask.
TEST(ReadIcon, ThirtyTwoBitImageWithoutMaskIsRead) {
    // Stored raw 32-bit value and the pixel expected back.
    struct Case {
        const char* what;
        QRgb stored;
        QRgb want;
    };
    const std::vector<Case> cases{
        {"alpha", 0x80102030, 0x80102030},
        {"no alpha", 0x00102030, 0xff102030},
    };
    for (const auto& c : cases) {
        picture_test::Bitmap b = picture_test::Solid(2, 2, c.stored, 32);
        // Sets all four stored pixels of the 2x2 bitmap to the raw value, alpha byte included.
        b.values.assign(4, c.stored);
        QByteArray bytes = picture_test::IconFile({picture_test::BitmapEntry(b)});
        const int maskBytes = 2 * 4;  // two rows padded to four bytes
        // Assumes the mask is the last data in the file: the entry size shrinks by the 8 mask
        // bytes and the same 8 bytes are chopped from the end.
        picture_test::Put32(bytes, kEntry + 8, picture_test::Get32(bytes, kEntry + 8) - maskBytes);
        bytes.chop(maskBytes);
        const auto image = picture::ReadIcon(bytes);
        ASSERT_TRUE(image) << c.what;
        // "no alpha" stores 0x00102030, and with no mask to consult the pixel comes back opaque as
        // 0xff102030.
        EXPECT_EQ(image->pixel(1, 1), c.want) << c.what;
    }
}

}  // namespace
}  // namespace picture
