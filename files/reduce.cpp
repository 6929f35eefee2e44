/*
 * Area-averages a picture down to a target size from rows that may arrive in any order. The
 * constructor maps each target column to a Span of source columns with edge weights. Each added
 * row is collapsed by SumColumns into one sum per target column. AddSums then spreads that into
 * the target rows the source row overlaps. Every target pixel gathers a total weight of
 * sourceWidth * sourceHeight, which Result divides by; ReduceImage drives it over a whole QImage.
 */
#include "files/reduce.h"

#include <algorithm>

namespace files {

namespace {

// Channel slots go blue, green, red, alpha, the QRgb bytes from low to high, matching the 32-bit
// loop below and the mean(0) = blue order in Result.
void Add(std::array<std::uint64_t, 4>& sums, QRgb p, std::uint64_t weight) {
    sums[0] += qBlue(p) * weight;
    sums[1] += qGreen(p) * weight;
    sums[2] += qRed(p) * weight;
    sums[3] += qAlpha(p) * weight;
}

}  // namespace

// Lengths are counted in units of 1 / (source * target) of the picture's side, so that every
// source pixel (target units long) and every target pixel (source units long) has whole ends.
AreaReducer::AreaReducer(qint64 sourceWidth, qint64 sourceHeight, QSize target)
    : sourceWidth_(sourceWidth),
      sourceHeight_(sourceHeight),
      target_(target),
      columns_(std::size_t(target.width())),
      rowSums_(std::size_t(target.width())),
      sums_(std::size_t(target.width()) * std::size_t(target.height())) {
    const qint64 tw = target.width();
    for (qint64 i = 0; i < tw; ++i) {
        // Example: sourceWidth 5, target width 2, column 0 spans 0..5, so first 0, last 2,
        // firstWeight 2, lastWeight 1, and pixel 1 counts whole (2). That totals 5 = sourceWidth,
        // as every column does.
        const qint64 start = i * sourceWidth, end = start + sourceWidth;
        Span& s = columns_[std::size_t(i)];
        s.first = start / tw;
        s.last = (end - 1) / tw;
        // Happens when the target is wider than the source: the column lies inside one source
        // pixel and takes all of the weight.
        if (s.first == s.last) {
            s.firstWeight = std::uint64_t(sourceWidth);
        } else {
            s.firstWeight = std::uint64_t((s.first + 1) * tw - start);
            s.lastWeight = std::uint64_t(end - s.last * tw);
        }
    }
}

void AreaReducer::AddRow(qint64 y, const QRgb* pixels) {
    // The range is the whole width, so the fill of 0 is never read.
    AddRowOver(y, 0, pixels, 0, sourceWidth_);
}

void AreaReducer::AddRowOver(qint64 y, QRgb fill, const QRgb* pixels, qint64 from, qint64 to) {
    SumColumns(fill, pixels, from, to);
    AddSums(y, 1);
}

void AreaReducer::AddUniformRows(qint64 y, qint64 count, QRgb color) {
    if (count <= 0) return;
    // The empty range makes every pixel read as color, so pixels is never dereferenced. AddSums
    // weights the one row sum by the overlap of all count rows at once.
    SumColumns(color, nullptr, 0, 0);
    AddSums(y, count);
}

void AreaReducer::SumColumns(QRgb fill, const QRgb* pixels, qint64 from, qint64 to) {
    const std::uint64_t whole = std::uint64_t(target_.width());
    // Pixels outside [from, to) read as fill, so pixels is indexed only inside the given range.
    const auto pixel = [&](qint64 x) { return x >= from && x < to ? pixels[x] : fill; };
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const Span& s = columns_[i];
        Sums& row = rowSums_[i];
        row = {};
        Add(row, pixel(s.first), s.firstWeight);
        if (s.last == s.first) continue;
        // The whole pixels between: the given ones summed, the fill counted.
        const qint64 a = s.first + 1, b = s.last;
        // [givenFrom, givenTo) is the part of the interior [a, b) that lies in [from, to); the
        // rest of the interior is fill.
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

void AreaReducer::AddSums(qint64 y, qint64 count) {
    // The target rows these source rows overlap, each by its share.
    const qint64 th = target_.height();
    // Source row y covers [y*th, (y+1)*th) and target row j covers [j*sh, (j+1)*sh), in units of
    // 1/(sh*th). Example: sh 3, th 2, y 1: j 0 and j 1 each get weight 1.
    const qint64 start = y * th, end = (y + count) * th;
    for (qint64 j = start / sourceHeight_; j <= (end - 1) / sourceHeight_; ++j) {
        const std::uint64_t weight = std::uint64_t(std::min(end, (j + 1) * sourceHeight_) -
                                                   std::max(start, j * sourceHeight_));
        Sums* out = &sums_[std::size_t(j) * columns_.size()];
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            for (std::size_t c = 0; c < 4; ++c) out[i][c] += rowSums_[i][c] * weight;
        }
    }
}

QImage AreaReducer::Result() const {
    QImage image(target_, QImage::Format_ARGB32_Premultiplied);
    const std::uint64_t area = std::uint64_t(sourceWidth_) * std::uint64_t(sourceHeight_);
    bool opaque = true;
    for (int y = 0; y < target_.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < target_.width(); ++x) {
            const Sums& s = sums_[std::size_t(y) * columns_.size() + std::size_t(x)];
            // Adding area / 2 rounds half up.
            const auto mean = [&](std::size_t c) { return int((s[c] + area / 2) / area); };
            out[x] = qRgba(mean(2), mean(1), mean(0), mean(3));
            opaque = opaque && qAlpha(out[x]) == 255;
        }
    }
    // An opaque picture stays an opaque format, which is painted as such.
    if (opaque) image.reinterpretAsFormat(QImage::Format_RGB32);
    return image;
}

QImage ReduceImage(const QImage& image, QSize target) {
    // RGB32 rows already carry alpha 0xff; other formats become premultiplied ARGB, the rows
    // AreaReducer expects.
    const QImage source = image.format() == QImage::Format_RGB32
                              ? image
                              : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    AreaReducer reducer(source.width(), source.height(), target);
    for (int y = 0; y < source.height(); ++y)
        reducer.AddRow(y, reinterpret_cast<const QRgb*>(source.constScanLine(y)));
    return reducer.Result();
}

}  // namespace files
