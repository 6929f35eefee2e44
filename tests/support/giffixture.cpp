#include "support/giffixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <utility>

#include "support/icofixture.h"
#include "support/kindfixture.h"
#include "support/photo.h"
#include "support/pictures.h"

namespace picture_test {

namespace {

// Packs LZW codes as GIF does: least significant bit first.
class CodePacker {
  public:
    void Put(int code, int width) {
        bits_ |= quint64(code) << count_;
        for (count_ += width; count_ >= 8; count_ -= 8, bits_ >>= 8)
            codes_.append(char(bits_ & 0xff));
    }
    QByteArray Finish() {
        if (count_ > 0) codes_.append(char(bits_ & 0xff));
        return codes_;
    }

  private:
    QByteArray codes_;
    quint64 bits_ = 0;
    int count_ = 0;
};

// LZW codes as GIF packs them: the code width growing with the table as the decoder's does, and
// a clear code whenever the table is full. `extends(prefix, index)` gives the table's code for
// the string `prefix` followed by `index`, or -1; `add` enters it as `code`.
template <typename Extends, typename Add>
QByteArray LzwCodes(qint64 count, const std::function<int(qint64)>& index, int minCodeSize,
                    Extends extends, Add add) {
    const int clear = 1 << minCodeSize, stop = clear + 1;
    int next = stop + 1, width = minCodeSize + 1;
    CodePacker codes;
    codes.Put(clear, width);
    int prefix = index(0);
    for (qint64 i = 1; i < count; ++i) {
        const int value = index(i);
        const int found = extends(prefix, value);
        if (found >= 0) {
            prefix = found;
            continue;
        }
        codes.Put(prefix, width);
        if (next == 4096) {
            codes.Put(clear, width);
            add(-1, 0, 0);  // forget every string
            next = stop + 1;
            width = minCodeSize + 1;
        } else {
            add(prefix, value, next);
            if (next++ == 1 << width) ++width;
        }
        prefix = value;
    }
    codes.Put(prefix, width);
    if (next == 1 << width && width < 12) ++width;  // the decoder adds an entry on the last code
    codes.Put(stop, width);
    return codes.Finish();
}

QByteArray Lzw(const std::vector<int>& indices, int minCodeSize) {
    std::map<std::pair<int, int>, int> table;
    return LzwCodes(
        qint64(indices.size()), [&](qint64 i) { return indices[std::size_t(i)]; }, minCodeSize,
        [&](int prefix, int value) {
            const auto found = table.find({prefix, value});
            return found == table.end() ? -1 : found->second;
        },
        [&](int prefix, int value, int code) {
            if (prefix < 0) {
                table.clear();
            } else {
                table[{prefix, value}] = code;
            }
        });
}

// The same codes for `count` pixels all of colour 0, without a table of pairs: in a run of one
// colour the strings are runs of 1, 2, 3... pixels, entered in that order.
QByteArray LzwOneColour(qint64 count, int minCodeSize) {
    const int stop = (1 << minCodeSize) + 1;
    int longest = 1;  // the longest run in the table
    const auto code = [&](int run) { return run == 1 ? 0 : stop + run - 1; };
    const auto run = [&](int c) { return c == 0 ? 1 : c - stop + 1; };
    return LzwCodes(
        count, [](qint64) { return 0; }, minCodeSize,
        [&](int prefix, int) { return run(prefix) < longest ? code(run(prefix) + 1) : -1; },
        [&](int prefix, int, int) { longest = prefix < 0 ? 1 : run(prefix) + 1; });
}

}  // namespace

QByteArray GifFile(int width, int height, std::vector<QRgb> palette, const QByteArray& codes) {
    palette.resize(256, 0xff000000u);
    QByteArray b("GIF89a");
    auto u16 = [&](int v) {
        b.append(char(v & 0xff));
        b.append(char(v >> 8));
    };
    u16(width);
    u16(height);
    b.append(char(0xF7)).append('\0').append('\0');  // global table of 256 colours
    for (QRgb c : palette) b.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
    b.append(',');
    u16(0);
    u16(0);
    u16(width);
    u16(height);
    b.append('\0').append(char(8));  // no local table; LZW minimum code size 8
    for (qsizetype i = 0; i < codes.size(); i += 255) {
        const qsizetype n = std::min<qsizetype>(255, codes.size() - i);
        b.append(char(n)).append(codes.mid(i, n));
    }
    b.append('\0').append(';');
    return b;
}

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
    return GifFile(image.width(), image.height(), palette, Lzw(indices, 8));
}

QByteArray OneColourGif(int width, int height, QRgb colour) {
    return GifFile(width, height, {colour}, LzwOneColour(qint64(width) * height, 8));
}

QByteArray WithoutClosingSubBlock(const QByteArray& gif) {
    EXPECT_TRUE(gif.endsWith(QByteArray("\x00;", 2)));
    return gif.left(gif.size() - 2) + ';';
}

}  // namespace picture_test

// ---- The GIF kind's row (kindfixture.h) -------------------------------------------------------

namespace picture_test {

QByteArray Gif() {
    return GifBytes(testing_support::PhotoLike(40, 30));
}

const KindFixture& GifKind() {
    using testing_support::Solid;
    // Its image overflows its screen, 10x10: the image's size is what it declares.
    const auto beyondScreen = [] {
        QByteArray gif = GifBytes(Solid(100, 50, 0xff102030u));
        Put16(gif, 6, 10);  // the logical screen, smaller than the image
        Put16(gif, 8, 10);
        return gif;
    };
    static const KindFixture row{
        .extension = "gif",
        .sample = [] { return GifBytes(SamplePicture()); },
        .whole = Gif,
        .damaged =
            {
                {"half.gif", [] { return Gif().left(Gif().size() / 2); }},
                // The closing sub-block and trailer may be missing, but not the data before them.
                {"short_data.gif", [] { return Gif().left(Gif().size() - 3); }},
                {"bad_block.gif", [] { return Gif().replace(13 + 768, 1, QByteArray("X")); }},
                {"bad_code_size.gif",
                 [] { return Gif().replace(13 + 768 + 10, 1, QByteArray("\x0f")); }},
                {"text.gif", [] { return QByteArray("GIF is what this is not"); }},
            },
        .cuts = {{.name = "gif", .bytes = Gif, .mayLack = 2},
                 {.name = "gif, table restarts",
                  .bytes = [] { return GifBytes(testing_support::Noise256(100, 100)); },
                  .mayLack = 2},
                 {.name = "gif, unclosed",
                  .bytes =
                      [] {
                          return WithoutClosingSubBlock(
                              GifBytes(testing_support::Noise256(100, 100)));
                      },
                  .mayLack = 1}},
        .declared = {{.name = "gif", .bytes = Gif, .width = 40, .height = 30},
                     {.name = "gif image beyond its screen",
                      .bytes = beyondScreen,
                      .width = 100,
                      .height = 50}},
        .budgets =
            {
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
                 .bytes =
                     [] {
                         QByteArray gif = GifBytes(Solid(100, 100, 0xff20a040u));
                         Put16(gif, 6, 10);  // a 10x10 screen, which the image overflows
                         Put16(gif, 8, 10);
                         return gif;
                     },
                 .budget = 9999,
                 .loads = false},
            },
        .data = {{"good.gif", Gif}},
    };
    return row;
}

}  // namespace picture_test
