#include "picture/reduce.h"

#include <algorithm>
#include <numeric>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace picture {

namespace {

void Add(std::array<std::uint64_t, 4>& sums, QRgb p, std::uint64_t weight) {
    sums[0] += qBlue(p) * weight;
    sums[1] += qGreen(p) * weight;
    sums[2] += qRed(p) * weight;
    sums[3] += qAlpha(p) * weight;
}

// The largest integer not above n / d, for d > 0 and any n.
qint64 FloorDiv(qint64 n, qint64 d) {
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}

// An axis in its smallest units, with the cells whose centre ((t + 1/2) * unit) lies in the
// picture, (offset, offset + count * step]: a centre on the picture's first edge is outside it,
// one on its far edge inside, as the painter has always placed pictures.
// `length` is the picture's: count * step, or less when its last pixel stands for less.
FitAxis MakeAxis(int cells, qint64 count, qint64 unit, qint64 step, qint64 offset, qint64 length) {
    const qint64 g = std::gcd(std::gcd(std::gcd(unit, step), offset), length);
    FitAxis a;
    a.unit = unit / g;
    a.step = step / g;
    a.offset = offset / g;
    a.end = a.offset + length / g;
    a.count = count;
    a.cells = cells;
    const qint64 end = a.end;
    a.first = int(std::max<qint64>(0, FloorDiv(2 * a.offset - a.unit, 2 * a.unit) + 1));
    a.last = int(std::min<qint64>(cells - 1, FloorDiv(2 * end - a.unit, 2 * a.unit)));
    return a;
}

// One side of the source-square rule: the picture's side `side` of the square's `longest`,
// drawn from image pixels that each stand for `scale` of the picture's. Canvas coordinates: the
// long side spans [0, 32); a short one starts at 16 (longest - side) / longest and is
// 32 side / longest long, unless that is under a pixel, when it spans [16, 17).
FitAxis CanvasAxis(qint64 side, qint64 longest, qint64 scale) {
    constexpr qint64 kCanvas = kIconSide;
    const qint64 count = (side + scale - 1) / scale;
    // In units of 1 / longest of a canvas pixel, a picture's pixel 32 of them.
    if (side == longest)
        return MakeAxis(kCanvas, count, longest, kCanvas * scale, 0, kCanvas * side);
    // In units of 1 / side of a canvas pixel, a picture's pixel one of them.
    if (kCanvas * side < longest)
        return MakeAxis(kCanvas, count, side, scale, kCanvas / 2 * side, side);
    return MakeAxis(kCanvas, count, longest, kCanvas * scale, kCanvas / 2 * (longest - side),
                    kCanvas * side);
}

// The source pixels under each covered cell of an axis.
template <typename SpanT>
std::vector<SpanT> Spans(const FitAxis& a) {
    std::vector<SpanT> spans;
    const qint64 end = a.end;
    for (qint64 t = a.first; t <= a.last; ++t) {
        const qint64 from = std::max(t * a.unit, a.offset);
        const qint64 to = std::min((t + 1) * a.unit, end);
        SpanT s;
        s.length = std::uint64_t(to - from);
        s.first = (from - a.offset) / a.step;
        s.last = (to - 1 - a.offset) / a.step;
        if (s.first == s.last) {
            s.firstWeight = s.length;
        } else {
            s.firstWeight = std::uint64_t(a.offset + (s.first + 1) * a.step - from);
            s.lastWeight = std::uint64_t(to - (a.offset + s.last * a.step));
        }
        spans.push_back(s);
    }
    return spans;
}

// The sums of each channel of `count` pixels of kBytes (3 or 4) bytes: blue, green, red. The
// bytes are summed in place, sixteen at a time in 16-bit lanes; 48 bytes hold a whole number of
// pixels of either size, so lane j always holds channel j % kBytes.
template <int kBytes>
void SumBitmapPixels(const unsigned char* p, qint64 count, std::uint64_t* sums) {
    // Local sums: the bytes may alias anything, so sums kept in memory would be reloaded after
    // every byte.
    std::uint64_t blue = 0, green = 0, red = 0;
    qint64 i = 0;
#if defined(__SSE2__)
    constexpr qint64 kBlock = 48;
    constexpr qint64 kMaxBlocks = 256;  // 256 * 255 still fits a 16-bit lane
    const qint64 blocks = count * kBytes / kBlock;
    const __m128i zero = _mm_setzero_si128();
    for (qint64 done = 0; done < blocks;) {
        const qint64 end = std::min(blocks, done + kMaxBlocks);
        __m128i acc[6] = {zero, zero, zero, zero, zero, zero};
        for (; done < end; ++done) {
            const unsigned char* at = p + done * kBlock;
            for (int v = 0; v < 3; ++v) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * v));
                acc[2 * v] = _mm_add_epi16(acc[2 * v], _mm_unpacklo_epi8(x, zero));
                acc[2 * v + 1] = _mm_add_epi16(acc[2 * v + 1], _mm_unpackhi_epi8(x, zero));
            }
        }
        alignas(16) std::uint16_t lanes[kBlock];
        for (int v = 0; v < 6; ++v)
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes + 8 * v), acc[v]);
        for (int j = 0; j < kBlock; j += kBytes) {
            blue += lanes[j];
            green += lanes[j + 1];
            red += lanes[j + 2];
        }
    }
    i = blocks * kBlock / kBytes;
#endif
    for (const unsigned char* q = p + i * kBytes; i < count; ++i, q += kBytes) {
        blue += q[0];
        green += q[1];
        red += q[2];
    }
    sums[0] += blue;
    sums[1] += green;
    sums[2] += red;
}

QRgb BitmapPixel(const unsigned char* p) {
    return qRgb(p[2], p[1], p[0]);
}

}  // namespace

GridFit CanvasFit(QSize picture, int scale) {
    const qint64 longest = std::max(picture.width(), picture.height());
    return {CanvasAxis(picture.width(), longest, scale),
            CanvasAxis(picture.height(), longest, scale)};
}

GridFit WholeFit(QSize source, QSize target) {
    const auto axis = [](qint64 from, int to) {
        return MakeAxis(to, from, from, to, 0, from * to);
    };
    return {axis(source.width(), target.width()), axis(source.height(), target.height())};
}

// The sums stay within 64 bits: a cell's are at most 255 * unit(x) * unit(y), and the units are
// at most the picture's longest side (the pixel limits keep their product far below 2^55).
AreaReducer::AreaReducer(const GridFit& fit)
    : fit_(fit), columns_(Spans<Span>(fit.x)), rows_(Spans<Span>(fit.y)) {
    rowSums_.resize(columns_.size());
    sums_.resize(columns_.size() * rows_.size());
}

AreaReducer::AreaReducer(QSize source, QSize target) : AreaReducer(WholeFit(source, target)) {}

void AreaReducer::AddRow(qint64 y, const QRgb* pixels) {
    AddRowOver(y, 0, pixels, 0, fit_.x.count);
}

void AreaReducer::AddRowOver(qint64 y, QRgb fill, const QRgb* pixels, qint64 from, qint64 to) {
    SumColumns(fill, pixels, from, to);
    AddRowSums(y);
}

void AreaReducer::AddUniformRows(qint64 y, qint64 count, QRgb color) {
    if (count <= 0) return;
    SumColumns(color, nullptr, 0, 0);
    AddRowSums(y, count);
}

void AreaReducer::SumColumns(QRgb fill, const QRgb* pixels, qint64 from, qint64 to) {
    const std::uint64_t whole = std::uint64_t(fit_.x.step);
    const auto pixel = [&](qint64 x) { return x >= from && x < to ? pixels[x] : fill; };
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const Span& s = columns_[i];
        Sums& row = rowSums_[i];
        row = {};
        Add(row, pixel(s.first), s.firstWeight);
        if (s.last == s.first) continue;
        // The whole pixels between: the given ones summed, the fill counted.
        const qint64 a = s.first + 1, b = s.last;
        const qint64 givenFrom = std::clamp(from, a, b), givenTo = std::clamp(to, givenFrom, b);
        Add(row, fill, std::uint64_t((givenFrom - a) + (b - givenTo)) * whole);
        for (qint64 x = givenFrom; x < givenTo;) {
            // 32-bit sums over runs short enough not to overflow: a loop the compiler turns
            // into vector instructions.
            const qint64 end = std::min(givenTo, x + (qint64(1) << 16));
            std::uint32_t blue = 0, green = 0, red = 0, alpha = 0;
            for (; x < end; ++x) {
                const QRgb p = pixels[x];
                blue += p & 0xffu;
                green += p >> 8 & 0xffu;
                red += p >> 16 & 0xffu;
                alpha += p >> 24;
            }
            row[0] += blue * whole;
            row[1] += green * whole;
            row[2] += red * whole;
            row[3] += alpha * whole;
        }
        Add(row, pixel(s.last), s.lastWeight);
    }
}

void AreaReducer::AddBitmapRow(qint64 y, const unsigned char* bytes, int bytesPerPixel) {
    const std::uint64_t whole = std::uint64_t(fit_.x.step);
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const Span& s = columns_[i];
        Sums& row = rowSums_[i];
        row = {};
        Add(row, BitmapPixel(bytes + s.first * bytesPerPixel), s.firstWeight);
        if (s.last == s.first) continue;
        Sums middle = {};
        const unsigned char* from = bytes + (s.first + 1) * bytesPerPixel;
        if (bytesPerPixel == 3) {
            SumBitmapPixels<3>(from, s.last - s.first - 1, middle.data());
        } else {
            SumBitmapPixels<4>(from, s.last - s.first - 1, middle.data());
        }
        for (std::size_t c = 0; c < 3; ++c) row[c] += middle[c] * whole;
        row[3] += std::uint64_t(255) * std::uint64_t(s.last - s.first - 1) * whole;
        Add(row, BitmapPixel(bytes + s.last * bytesPerPixel), s.lastWeight);
    }
    AddRowSums(y);
}

// Adds the row's sums, once for each of `count` rows, to the covered rows those source rows
// overlap, each by its share.
void AreaReducer::AddRowSums(qint64 y, qint64 count) {
    const FitAxis& a = fit_.y;
    const qint64 start = a.offset + y * a.step, end = std::min(start + count * a.step, a.end);
    const qint64 from = std::max<qint64>(a.first, start / a.unit);
    const qint64 to = std::min<qint64>(a.last, (end - 1) / a.unit);
    for (qint64 j = from; j <= to; ++j) {
        const std::uint64_t weight =
            std::uint64_t(std::min(end, (j + 1) * a.unit) - std::max(start, j * a.unit));
        Sums* out = &sums_[std::size_t(j - a.first) * columns_.size()];
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            for (std::size_t c = 0; c < 4; ++c) out[i][c] += rowSums_[i][c] * weight;
        }
    }
}

QImage AreaReducer::Result() const {
    QImage image(fit_.Cells(), QImage::Format_ARGB32_Premultiplied);
    image.fill(0u);
    bool opaque = fit_.x.first == 0 && fit_.x.last == fit_.x.cells - 1 && fit_.y.first == 0 &&
                  fit_.y.last == fit_.y.cells - 1;
    for (std::size_t j = 0; j < rows_.size(); ++j) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(int(j) + fit_.y.first)) + fit_.x.first;
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            const Sums& s = sums_[j * columns_.size() + i];
            const std::uint64_t area = rows_[j].length * columns_[i].length;
            const auto mean = [&](std::size_t c) { return int((s[c] + area / 2) / area); };
            out[i] = qRgba(mean(2), mean(1), mean(0), mean(3));
            opaque = opaque && qAlpha(out[i]) == 255;
        }
    }
    // An opaque picture stays an opaque format, which is painted as such.
    if (opaque) image.reinterpretAsFormat(QImage::Format_RGB32);
    return image;
}

QImage Resample(const QImage& image, const GridFit& fit) {
    const QImage source = image.format() == QImage::Format_RGB32
                              ? image
                              : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    AreaReducer reducer(fit);
    for (int y = 0; y < source.height(); ++y)
        reducer.AddRow(y, reinterpret_cast<const QRgb*>(source.constScanLine(y)));
    return reducer.Result();
}

QImage ReduceImage(const QImage& image, QSize target) {
    return Resample(image, WholeFit(image.size(), target));
}

QImage TrueColour(const QImage& image) {
    switch (image.format()) {
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
            return image;
        default:
            return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                 : QImage::Format_RGB32);
    }
}

QImage CanvasImage(const ImportedPicture& picture) {
    if (picture.fitted) return picture.image;
    return Resample(TrueColour(picture.image), CanvasFit(picture.size, picture.scale));
}

}  // namespace picture
