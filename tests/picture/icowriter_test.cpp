/*
 * Tests that EncodeIcon turns a 32x32 canvas into a single-entry 32-bit icon file, with pixels
 * equal to the key colour becoming transparent. A few helpers read the result back: the offset
 * constants locate the colour rows and the AND mask, Filled makes solid canvases, and MaskBit and
 * StoredColor fetch one pixel's mask bit and colour by canvas coordinates. The tests cover the
 * header fields, byte and bit order, key matching on RGB alone, the all-key and key-free extremes,
 * a round trip through ReadIcon, and refusal of wrong sizes.
 */
#include "picture/icowriter.h"

#include <gtest/gtest.h>

#include <QPainter>

#include "picture/ico.h"
#include "support/icofixture.h"
#include "support/qtprint.h"

namespace picture {
namespace {

using picture_test::Get16;
using picture_test::Get32;
using picture_test::KeyedCanvas;
using picture_test::kIconKey;

// A 6-byte directory header and one 16-byte entry make 22, then a 40-byte bitmap header, so the
// colour data starts at byte 62.
constexpr int kColors = 22 + 40;              // colour rows, bottom row first
// The colour data is 32 rows of 32 four-byte pixels, 4096 bytes, so the mask starts at byte 4158.
constexpr int kMask = kColors + 32 * 32 * 4;  // AND mask rows, bottom row first
// Each mask row is 32 one-bit pixels, 4 bytes, so 128 bytes in all and a file of 4286 bytes.
constexpr int kFileSize = kMask + 32 * 4;

QImage Filled(QRgb color) {
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

bool MaskBit(const QByteArray& ico, int x, int y) {
    const int row = kMask + (31 - y) * 4;
    return (quint8(ico[row + x / 8]) >> (7 - x % 8)) & 1;
}
// Bytes are stored blue, green, red, alpha and are rebuilt here into a QRgb, so results compare
// directly with canvas pixels.
QRgb StoredColor(const QByteArray& ico, int x, int y) {
    const int at = kColors + ((31 - y) * 32 + x) * 4;
    return qRgba(quint8(ico[at + 2]), quint8(ico[at + 1]), quint8(ico[at]), quint8(ico[at + 3]));
}

TEST(EncodeIcon, WritesOne32x32EntryWithA32BitBitmapAndAMask) {
    const QByteArray ico = EncodeIcon(KeyedCanvas(), kIconKey);
    ASSERT_EQ(ico.size(), kFileSize);
    struct Field {
        const char* name;
        int at;
        int width;
        quint32 value;
    };
    // Entry bytes, 4264, count everything after the directory; image size, 4224, is colour plus
    // mask. The bitmap height of 64 is twice 32 because it covers both the colour and the mask.
    const Field fields[] = {
        {.name = "reserved", .at = 0, .width = 2, .value = 0},
        {.name = "type icon", .at = 2, .width = 2, .value = 1},
        {.name = "image count", .at = 4, .width = 2, .value = 1},
        {.name = "entry width", .at = 6, .width = 1, .value = 32},
        {.name = "entry height", .at = 7, .width = 1, .value = 32},
        {.name = "entry colours", .at = 8, .width = 1, .value = 0},
        {.name = "entry reserved", .at = 9, .width = 1, .value = 0},
        {.name = "entry planes", .at = 10, .width = 2, .value = 1},
        {.name = "entry bit count", .at = 12, .width = 2, .value = 32},
        {.name = "entry bytes", .at = 14, .width = 4, .value = quint32(kFileSize - 22)},
        {.name = "entry offset", .at = 18, .width = 4, .value = 22},
        {.name = "header size", .at = 22, .width = 4, .value = 40},
        {.name = "bitmap width", .at = 26, .width = 4, .value = 32},
        {.name = "bitmap height, colour and mask", .at = 30, .width = 4, .value = 64},
        {.name = "planes", .at = 34, .width = 2, .value = 1},
        {.name = "bit count", .at = 36, .width = 2, .value = 32},
        {.name = "compression", .at = 38, .width = 4, .value = 0},
        {.name = "image size", .at = 42, .width = 4, .value = quint32(kFileSize - kColors)},
        {.name = "x resolution", .at = 46, .width = 4, .value = 0},
        {.name = "y resolution", .at = 50, .width = 4, .value = 0},
        {.name = "colours used", .at = 54, .width = 4, .value = 0},
        {.name = "colours important", .at = 58, .width = 4, .value = 0},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        // The width column picks a one-byte, two-byte or four-byte read at the field's offset.
        const quint32 got = f.width == 1   ? quint8(ico[f.at])
                            : f.width == 2 ? Get16(ico, f.at)
                                           : Get32(ico, f.at);
        EXPECT_EQ(got, f.value);
    }
}

TEST(EncodeIcon, StoresRowsBottomUpInBgraWithTheMaskMostSignificantBitFirst) {
    QImage image = Filled(qRgb(0, 0, 0));
    image.setPixel(0, 0, qRgb(1, 2, 3));
    image.setPixel(31, 0, qRgb(4, 5, 6));
    image.setPixel(0, 31, qRgb(7, 8, 9));
    // Two key pixels in opposite corners, so that the mask's row order and bit order both show.
    image.setPixel(1, 0, kIconKey);
    image.setPixel(30, 31, kIconKey);
    const QByteArray ico = EncodeIcon(image, kIconKey);
    ASSERT_EQ(ico.size(), kFileSize);

    // The top-left pixel is in the last colour row, blue first.
    EXPECT_EQ(ico.mid(kColors + 31 * 32 * 4, 4), QByteArray("\x03\x02\x01\xff", 4));
    EXPECT_EQ(ico.mid(kColors + (31 * 32 + 31) * 4, 4), QByteArray("\x06\x05\x04\xff", 4));
    EXPECT_EQ(ico.mid(kColors, 4), QByteArray("\x09\x08\x07\xff", 4));
    // The key pixel at (1, 0) is stored as four zero bytes, zero alpha included.
    EXPECT_EQ(ico.mid(kColors + (31 * 32 + 1) * 4, 4), QByteArray(4, '\0'));

    QByteArray mask(32 * 4, '\0');
    // Canvas row 31 is the first mask row; x = 30 falls in byte 30 / 8 = 3 at bit 7 - 30 % 8 = 1,
    // giving 0x02.
    mask[3] = char(0x02);       // (30, 31): first mask row, fourth byte, bit 1
    mask[31 * 4] = char(0x40);  // (1, 0): last mask row, first byte, bit 6
    EXPECT_EQ(ico.mid(kMask).toHex(), mask.toHex());
}

TEST(EncodeIcon, KeyPixelsAreMaskedBlackWithZeroAlphaAndTheRestOpaque) {
    const QImage canvas = KeyedCanvas();
    const QByteArray ico = EncodeIcon(canvas, kIconKey);
    ASSERT_EQ(ico.size(), kFileSize);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const QRgb pixel = canvas.pixel(x, y);
            if (pixel == kIconKey) {
                ASSERT_TRUE(MaskBit(ico, x, y)) << x << "," << y;
                ASSERT_EQ(StoredColor(ico, x, y), 0u) << x << "," << y;
            } else {
                ASSERT_FALSE(MaskBit(ico, x, y)) << x << "," << y;
                // Non-key pixels keep their RGB values and get alpha 0xff whatever alpha the
                // canvas pixel had.
                ASSERT_EQ(StoredColor(ico, x, y), pixel | 0xff000000u) << x << "," << y;
            }
        }
    }
}

// Both the key and the pixel are compared without their alpha, so only an exact RGB match makes a
// pixel transparent; a difference of one level in a single channel keeps it opaque.
TEST(EncodeIcon, ComparesRgbOnly) {
    struct Case {
        const char* name;
        QRgb pixel;
        QRgb key;
        bool transparent;
    };
    const Case cases[] = {
        {.name = "same colour", .pixel = kIconKey, .key = kIconKey, .transparent = true},
        {.name = "key given without alpha",
         .pixel = kIconKey,
         .key = kIconKey & 0x00ffffffu,
         .transparent = true},
        {.name = "blue one less",
         .pixel = qRgb(191, 205, 218),
         .key = kIconKey,
         .transparent = false},
        {.name = "red one more",
         .pixel = qRgb(192, 205, 219),
         .key = kIconKey,
         .transparent = false},
        {.name = "black key, black pixel",
         .pixel = qRgb(0, 0, 0),
         .key = qRgb(0, 0, 0),
         .transparent = true},
        {.name = "black key, white pixel",
         .pixel = qRgb(255, 255, 255),
         .key = qRgb(0, 0, 0),
         .transparent = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray ico = EncodeIcon(Filled(c.pixel), c.key);
        ASSERT_EQ(ico.size(), kFileSize);
        // Any pixel of the filled canvas would serve; (5, 7) only avoids a corner.
        EXPECT_EQ(MaskBit(ico, 5, 7), c.transparent);
        EXPECT_EQ(qAlpha(StoredColor(ico, 5, 7)), c.transparent ? 0 : 255);
    }
}

TEST(EncodeIcon, AllKeyCanvasIsFullyTransparent) {
    const QByteArray ico = EncodeIcon(Filled(kIconKey), kIconKey);
    ASSERT_EQ(ico.size(), kFileSize);
    // With every pixel keyed, the whole colour block is zero and every mask bit is set.
    EXPECT_EQ(ico.mid(kColors, kMask - kColors), QByteArray(kMask - kColors, '\0'));
    EXPECT_EQ(ico.mid(kMask), QByteArray(32 * 4, char(0xff)));
    // The decoder must also give zero alpha everywhere, not just the encoder's bytes.
    const std::optional<QImage> back = ReadIcon(ico);
    ASSERT_TRUE(back.has_value());
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) ASSERT_EQ(qAlpha(back->pixel(x, y)), 0) << x << "," << y;
    }
}

// The mask expected here is all zero, so the canvas this fixture builds has no key pixel, and
// every pixel's fourth byte must be 0xff.
TEST(EncodeIcon, CanvasWithoutKeyHasAnEmptyMask) {
    QImage canvas = KeyedCanvas({"x"});
    const QByteArray ico = EncodeIcon(canvas, kIconKey);
    ASSERT_EQ(ico.size(), kFileSize);
    EXPECT_EQ(ico.mid(kMask), QByteArray(32 * 4, '\0'));
    for (int i = 0; i < 32 * 32; ++i) ASSERT_EQ(quint8(ico[kColors + 4 * i + 3]), 0xff) << i;
}

TEST(EncodeIcon, ReadingBackGivesEveryPixelWithKeyPixelsTransparent) {
    const QImage canvas = KeyedCanvas();
    const std::optional<QImage> back = ReadIcon(EncodeIcon(canvas, kIconKey));
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->size(), QSize(32, 32));
    QImage expected(32, 32, QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const QRgb p = canvas.pixel(x, y);
            // Key pixels are expected to read back as transparent black, 0, while other pixels
            // come back unchanged.
            expected.setPixel(x, y, p == kIconKey ? 0u : p);
        }
    }
    EXPECT_TRUE(picture_test::SamePixels(*back, expected));

    // Laid over the key colour, as the editor shows a loaded icon, it is the canvas again.
    QImage shown = Filled(kIconKey);
    // Painting with the default source-over mode leaves the key colour wherever the icon has zero
    // alpha, and covers it elsewhere.
    QPainter(&shown).drawImage(0, 0, *back);
    EXPECT_TRUE(picture_test::SamePixels(shown, canvas));
}

// A null image and any size other than 32x32 make EncodeIcon return an empty array, whichever
// dimension is off.
TEST(EncodeIcon, RefusesAnImageThatIsNot32x32) {
    EXPECT_TRUE(EncodeIcon(QImage(), kIconKey).isEmpty());
    EXPECT_TRUE(EncodeIcon(QImage(16, 16, QImage::Format_RGB32), kIconKey).isEmpty());
    EXPECT_TRUE(EncodeIcon(QImage(32, 33, QImage::Format_RGB32), kIconKey).isEmpty());
}

}  // namespace
}  // namespace picture
