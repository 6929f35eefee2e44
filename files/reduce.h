#pragma once

#include <QImage>
#include <QRgb>
#include <QSize>
#include <QtGlobal>
#include <array>
#include <cstdint>
#include <vector>

namespace files {

// Scales a picture to a (small) target size as its rows arrive, so that a picture far larger
// than memory can be fitted one strip at a time. Each target pixel is the exact area-weighted
// mean of the source pixels it covers, fractions of a pixel at its edges included: the sums are
// integers, so the result does not depend on the order or grouping in which rows arrive, and a
// picture fitted from strips equals the same picture fitted whole.
//
// Rows are premultiplied ARGB (Format_RGB32 rows are opaque ones); the result is
// Format_ARGB32_Premultiplied, or Format_RGB32 when it is opaque throughout. A target side larger
// than the source's stretches that side.
class AreaReducer {
  public:
    AreaReducer(qint64 sourceWidth, qint64 sourceHeight, QSize target);

    // Row y of the source, sourceWidth pixels. Each row is added once, in any order; a row never
    // added counts as transparent black.
    void AddRow(qint64 y, const QRgb* pixels);
    // Row y, all `fill` but for pixels[from] to pixels[to - 1]: the same as AddRow of the whole
    // row, at a cost that grows with to - from rather than the width.
    void AddRowOver(qint64 y, QRgb fill, const QRgb* pixels, qint64 from, qint64 to);
    // Rows y to y + count - 1, every pixel of them `color`: the same as adding each, at the cost
    // of one.
    void AddUniformRows(qint64 y, qint64 count, QRgb color);
    QImage Result() const;

  private:
    // rowSums_ := the sums of one row under each target column.
    void SumColumns(QRgb fill, const QRgb* pixels, qint64 from, qint64 to);
    // rowSums_, as the sums of each of the rows y to y + count - 1, into the target rows they
    // overlap.
    void AddSums(qint64 y, qint64 count);

    // The source pixels under one target column: first and last, with their weights; the ones
    // between count whole.
    struct Span {
        qint64 first = 0, last = 0;
        std::uint64_t firstWeight = 0, lastWeight = 0;
    };
    using Sums = std::array<std::uint64_t, 4>;

    qint64 sourceWidth_, sourceHeight_;
    QSize target_;
    std::vector<Span> columns_;
    std::vector<Sums> rowSums_;  // one per target column, for the row being added
    std::vector<Sums> sums_;     // one per target pixel
};

// The image scaled to `target` by AreaReducer.
QImage ReduceImage(const QImage& image, QSize target);

}  // namespace files
