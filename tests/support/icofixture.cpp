/*
 * Writes icon files byte by byte, little-endian, and checks decoded pixels against expected ones.
 * A test draws a Bitmap as ASCII art through a legend of Symbols. BitmapBytes turns the Bitmap
 * into a header, masks, palette, bottom-up colour rows and a bottom-up AND mask. Entries wrap
 * those bytes, or a PNG, and IconFile lays them out behind a directory. IcoKind puts a 16x16 icon
 * and damaged copies of it into the shared kind table.
 */
#include "support/icofixture.h"

#include <QBuffer>
#include <QString>
#include <stdexcept>

#include "support/kindfixture.h"
#include "support/pictures.h"

namespace picture_test {

namespace {

void Add8(QByteArray& out, quint32 v) {
    out.append(char(v & 0xff));
}
void Add16(QByteArray& out, quint32 v) {
    Add8(out, v);
    Add8(out, v >> 8);
}
void Add32(QByteArray& out, quint32 v) {
    Add16(out, v);
    Add16(out, v >> 16);
}

// Returns the first symbol with that character and throws for a character the legend lacks, so a
// typo in the art fails loudly.
const Symbol& Lookup(const std::vector<Symbol>& legend, char c) {
    for (const Symbol& s : legend) {
        if (s.symbol == c) return s;
    }
    throw std::invalid_argument(std::string("no symbol '") + c + "' in the legend");
}

QString Hex(QRgb v) {
    // Formats the value as 8 zero-padded hex digits, for example 0xff00ff00 becomes "#ff00ff00".
    return QStringLiteral("#%1").arg(v, 8, 16, QLatin1Char('0'));
}

}  // namespace

Bitmap BitmapFromArt(int bits, const Art& art, const std::vector<Symbol>& legend) {
    Bitmap b;
    b.bits = bits;
    b.height = int(art.size());
    // The width is taken from the first row; the values and mask are then filled row by row, top
    // row first.
    b.width = int(art.front().size());
    for (const std::string& row : art) {
        for (char c : row) {
            const Symbol& s = Lookup(legend, c);
            b.values.push_back(s.raw);
            b.mask.push_back(s.maskBit);
        }
    }
    return b;
}

QImage ExpectedFromArt(const Art& art, const std::vector<Symbol>& legend) {
    QImage image(int(art.front().size()), int(art.size()), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, Lookup(legend, art[std::size_t(y)][std::size_t(x)]).expected);
        }
    }
    return image;
}

QByteArray BitmapBytes(const Bitmap& b) {
    // Rows are padded to whole 32-bit words. For example, width 16 at 24 bits gives (384 + 31) /
    // 32 * 4 = 48 bytes, and its 1-bit mask gives (16 + 31) / 32 * 4 = 4 bytes.
    const int stride = (b.width * b.bits + 31) / 32 * 4;
    const int maskStride = (b.width + 31) / 32 * 4;
    // The colour count is written only when the palette is shorter or longer than 2^bits; a full
    // palette is written with 0.
    const bool shortPalette = b.bits <= 8 && b.palette.size() != (std::size_t(1) << b.bits);
    QByteArray out;
    Add32(out, 40);
    Add32(out, quint32(b.width));
    // The height field counts the colour rows and the mask rows together, hence twice the height.
    Add32(out, quint32(2 * b.height));
    Add16(out, 1);
    Add16(out, quint32(b.bits));
    Add32(out, b.compression);
    // The image size field counts both planes; for 16x16 at 24 bits it is (48 + 4) * 16 = 832.
    Add32(out, quint32((stride + maskStride) * b.height));
    Add32(out, 0);
    Add32(out, 0);
    Add32(out, shortPalette ? quint32(b.palette.size()) : 0);
    Add32(out, 0);
    for (quint32 m : b.masks) Add32(out, m);
    for (QRgb c : b.palette) {
        Add8(out, quint32(qBlue(c)));
        Add8(out, quint32(qGreen(c)));
        Add8(out, quint32(qRed(c)));
        Add8(out, 0);
    }
    // The colour rows are written from the bottom row up.
    for (int y = b.height - 1; y >= 0; --y) {
        QByteArray row(stride, '\0');
        for (int x = 0; x < b.width; ++x) {
            const quint32 v = b.values[std::size_t(y * b.width + x)];
            switch (b.bits) {
                case 1:
                    // At 1 bit per pixel, the leftmost pixel takes the top bit of its byte; at 4
                    // bits, an even x takes the high nibble.
                    row[x / 8] = char(row[x / 8] | ((v & 1) << (7 - x % 8)));
                    break;
                case 4:
                    row[x / 2] = char(row[x / 2] | ((v & 0xf) << (x % 2 == 0 ? 4 : 0)));
                    break;
                case 8:
                    row[x] = char(v);
                    break;
                case 16:
                    row[2 * x] = char(v);
                    row[2 * x + 1] = char(v >> 8);
                    break;
                case 24:
                    row[3 * x] = char(v);  // blue first
                    row[3 * x + 1] = char(v >> 8);
                    row[3 * x + 2] = char(v >> 16);
                    break;
                default:
                    // At 32 bits, the bytes are written lowest first, so 0xAARRGGBB lands as blue,
                    // green, red, alpha.
                    for (int i = 0; i < 4; ++i) row[4 * x + i] = char(v >> (8 * i));
                    break;
            }
        }
        out.append(row);
    }
    for (int y = b.height - 1; y >= 0; --y) {
        QByteArray row(maskStride, '\0');
        for (int x = 0; x < b.width; ++x) {
            if (b.mask[std::size_t(y * b.width + x)]) {
                // A true mask value sets the pixel's bit, top bit first, in the bottom-up AND
                // mask.
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
            }
        }
        out.append(row);
    }
    return out;
}

QByteArray PngBytes(const QImage& image) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // Throws instead of returning empty bytes, so a fixture can never quietly become an empty
    // file.
    if (!image.save(&buffer, "PNG")) throw std::runtime_error("PNG encoding failed");
    return out;
}

Entry BitmapEntry(const Bitmap& bitmap) {
    return {bitmap.width, bitmap.height, bitmap.bits, BitmapBytes(bitmap)};
}

Entry PngEntry(const QImage& image) {
    return {image.width(), image.height(), 32, PngBytes(image)};
}

QByteArray IconFile(const std::vector<Entry>& entries, int type) {
    QByteArray out;
    Add16(out, 0);
    Add16(out, quint32(type));
    Add16(out, quint32(entries.size()));
    // The data starts after the 6-byte header and one 16-byte record per entry. With one entry it
    // starts at 22, and the data offset field of the first record sits at byte 18.
    quint32 offset = quint32(6 + 16 * entries.size());
    for (const Entry& e : entries) {
        // Add8 keeps only the low byte, which is how a width or height of 256 becomes 0.
        Add8(out, quint32(e.dirWidth));  // 256 wraps to 0, as the format wants
        Add8(out, quint32(e.dirHeight));
        Add8(out, 0);
        Add8(out, 0);
        Add16(out, 1);
        Add16(out, quint32(e.dirBits));
        Add32(out, quint32(e.data.size()));
        Add32(out, offset);
        offset += quint32(e.data.size());
    }
    for (const Entry& e : entries) out.append(e.data);
    return out;
}

Bitmap Solid(int width, int height, QRgb color, int bits) {
    Bitmap b;
    b.width = width;
    b.height = height;
    b.bits = bits;
    quint32 raw = 0;  // palette index 0 for indexed bitmaps
    if (bits <= 8) {
        b.palette = {color};
    } else if (bits == 16) {
        // At 16 bits, each channel keeps its top 5 bits. For example, qRgb(200, 20, 30) gives 25
        // << 10 | 2 << 5 | 3 = 25667.
        raw = quint32(qRed(color) >> 3 << 10 | qGreen(color) >> 3 << 5 | qBlue(color) >> 3);
    } else {
        // At 32 bits the alpha is forced opaque; at 24 bits it is cleared, because only three
        // bytes are written.
        raw = bits == 32 ? (color | 0xff000000u) : (color & 0x00ffffffu);
    }
    b.values.assign(std::size_t(width * height), raw);
    // An all-false mask keeps every pixel opaque until a caller sets bits.
    b.mask.assign(std::size_t(width * height), false);
    return b;
}

QByteArray Icon16() {
    Bitmap bitmap = Solid(16, 16, qRgb(200, 20, 30));
    // Art rows run top first, so rows 12 to 15 and columns 12 to 15 are the bottom-right 4x4
    // corner.
    for (int y = 12; y < 16; ++y)
        for (int x = 12; x < 16; ++x) bitmap.mask[std::size_t(y * 16 + x)] = true;
    return IconFile({BitmapEntry(bitmap)});
}

void Put16(QByteArray& bytes, int at, quint32 value) {
    bytes[at] = char(value);
    bytes[at + 1] = char(value >> 8);
}
void Put32(QByteArray& bytes, int at, quint32 value) {
    Put16(bytes, at, value);
    Put16(bytes, at + 2, value >> 16);
}
quint32 Get16(const QByteArray& bytes, int at) {
    return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8;
}
quint32 Get32(const QByteArray& bytes, int at) {
    return Get16(bytes, at) | Get16(bytes, at + 2) << 16;
}

::testing::AssertionResult SamePixels(const QImage& got, const QImage& want) {
    if (got.size() != want.size()) {
        return ::testing::AssertionFailure() << "size " << got.width() << "x" << got.height()
                                             << ", want " << want.width() << "x" << want.height();
    }
    QStringList wrong;
    for (int y = 0; y < want.height(); ++y) {
        for (int x = 0; x < want.width(); ++x) {
            const QRgb g = got.pixel(x, y);
            const QRgb w = want.pixel(x, y);
            // A transparent expected pixel only needs alpha 0 in the result; any other expected
            // pixel must match all four channels.
            const bool same = qAlpha(w) == 0 ? qAlpha(g) == 0 : g == w;
            if (!same) {
                wrong << QStringLiteral("(%1,%2) got %3 want %4")
                             .arg(x)
                             .arg(y)
                             .arg(Hex(g), qAlpha(w) == 0 ? QStringLiteral("transparent") : Hex(w));
            }
        }
    }
    if (wrong.isEmpty()) return ::testing::AssertionSuccess();
    // Only the first 8 mismatches are listed, after the total count.
    return ::testing::AssertionFailure()
           << wrong.size() << " wrong pixels: " << wrong.mid(0, 8).join(u"; ").toStdString();
}

QImage KeyedCanvas(const Art& art) {
    QImage image(32, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // The art is tiled over the 32x32 canvas by taking x and y modulo its size.
            const char c = art[std::size_t(y) % art.size()][std::size_t(x) % art[0].size()];
            // Red is always a multiple of 8, while the key's red is 191, so no drawn pixel can
            // equal kIconKey.
            image.setPixel(x, y, c == '.' ? kIconKey : qRgb(x * 8, y * 8, 255 - x - y));
        }
    }
    return image;
}

}  // namespace picture_test

// ---- The icon kind's row (kindfixture.h) ------------------------------------------------------

namespace picture_test {

// Built once on the first call and then shared by reference.
const KindFixture& IcoKind() {
    static const KindFixture row{
        .extension = "ico",
        .sample = Icon16,
        .whole = Icon16,
        .damaged =
            {
                {"half.ico", [] { return Icon16().left(Icon16().size() / 2); }},
                {"one_short.ico", [] { return Icon16().left(Icon16().size() - 1); }},
                // The entry's data offset points past the end.
                {"bad_offset.ico",
                 [] { return Icon16().replace(18, 4, QByteArray("\x00\x00\x01\x00", 4)); }},
                {"not_an_icon.ico",
                 [] {
                     // A BMP file under an icon name, so the reader has to judge the kind by
                     // content, not by extension.
                     return testing_support::Encoded(testing_support::Solid(8, 8, 0xff00ff00u),
                                                     "bmp");
                 }},
            },
        .cuts = {},
        .declared = {},
        .budgets = {},
        .data = {{"good.ico", Icon16}},
    };
    return row;
}

}  // namespace picture_test
