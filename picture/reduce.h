#pragma once

#include <QImage>
#include <QRgb>
#include <QSize>
#include <QtGlobal>
#include <array>
#include <cstdint>
#include <vector>

#include "picture/picture.h"

// Fitting a picture onto the canvas, and the one resampling step that puts it there.
namespace picture {

// One side of a picture laid over a grid of cells, in whole units of length so that every edge
// is exact: the picture covers [offset, end), source pixel s covers [offset + s * step,
// offset + (s + 1) * step) cut off at end (the last pixel of a picture decoded at a reduced
// scale stands for what is left of the picture), cell t covers [t * unit, (t + 1) * unit). The
// cells first..last are the ones the picture covers: those whose centre lies inside it, a
// centre on its first edge outside and one on its far edge inside (none when last < first).
struct FitAxis {
    qint64 unit = 1, step = 1, offset = 0, end = 0;
    qint64 count = 0;  // source pixels
    int cells = 0;     // the grid's length
    int first = 0, last = -1;
};

// Where a picture lies on a grid, both ways.
struct GridFit {
    FitAxis x, y;
    QSize Cells() const { return {x.cells, y.cells}; }
};

// A picture of `picture`'s size fitted whole onto the canvas by the source-square rule (W >= H:
// a square of side W from (0, -(W-H)/2); else side H from (-(H-W)/2, 0)), offsets unrounded,
// drawn from an image in which each pixel stands for `scale` x `scale` pixels of the picture
// (a JPEG decoded at 1/scale: ceil(W / scale) x ceil(H / scale) pixels, the last column and row
// standing for what is left of the picture). A side fitted thinner than one pixel fills the one
// row or column in which its middle lies (16), so that the picture does not vanish.
GridFit CanvasFit(QSize picture, int scale = 1);

// An image of `source`'s size stretched over the whole of a `target` grid.
GridFit WholeFit(QSize source, QSize target);

// Resamples a picture onto a grid as its rows arrive, so that a picture far larger than memory
// can be fitted one strip at a time. Each covered cell is the exact area-weighted mean of the
// picture over the part of the cell the picture covers, fractions of a pixel at its edges
// included: the sums are integers, so the result does not depend on the order or grouping in
// which rows arrive, and a picture fitted from strips equals the same picture fitted whole.
//
// Rows are premultiplied ARGB (Format_RGB32 rows are opaque ones), or the bytes of a 24- or
// 32-bit bitmap row (blue, green, red, and an unused fourth byte), which are summed where they
// lie without being turned into pixels first. The result is a grid-sized image,
// Format_ARGB32_Premultiplied, transparent in the cells the picture does not cover; Format_RGB32
// when every cell is covered and opaque.
class AreaReducer {
  public:
    explicit AreaReducer(const GridFit& fit);
    // The source's size over a whole target grid.
    AreaReducer(QSize source, QSize target);

    // Row y of the source. Each row is added once, in any order; a row never added counts as
    // transparent black.
    void AddRow(qint64 y, const QRgb* pixels);
    // Row y, all `fill` but for pixels[from] to pixels[to - 1]: the same as AddRow of the whole
    // row, at a cost that grows with to - from rather than the width.
    void AddRowOver(qint64 y, QRgb fill, const QRgb* pixels, qint64 from, qint64 to);
    // Rows y to y + count - 1, every pixel of them `color`: the same as adding each, at the cost
    // of one.
    void AddUniformRows(qint64 y, qint64 count, QRgb color);
    // Row y as a bitmap stores it, `bytesPerPixel` 3 or 4; opaque.
    void AddBitmapRow(qint64 y, const unsigned char* bytes, int bytesPerPixel);
    QImage Result() const;

  private:
    // The source pixels under one covered cell of a row: first and last, with their weights; the
    // ones between count whole (the axis's step). `length` is the covered part of the cell.
    struct Span {
        qint64 first = 0, last = 0;
        std::uint64_t firstWeight = 0, lastWeight = 0, length = 0;
    };
    using Sums = std::array<std::uint64_t, 4>;  // blue, green, red, alpha

    // rowSums_ := the sums of one row under each covered column.
    void SumColumns(QRgb fill, const QRgb* pixels, qint64 from, qint64 to);
    // rowSums_, as the sums of each of the rows y to y + count - 1, into the covered rows they
    // overlap.
    void AddRowSums(qint64 y, qint64 count = 1);

    GridFit fit_;
    std::vector<Span> columns_;  // one per covered column
    std::vector<Span> rows_;     // one per covered row (only the lengths are used)
    std::vector<Sums> rowSums_;  // one per covered column, for the row being added
    std::vector<Sums> sums_;     // one per covered cell
};

// The image resampled onto the grid by AreaReducer.
QImage Resample(const QImage& image, const GridFit& fit);

// The image scaled to `target` by AreaReducer.
QImage ReduceImage(const QImage& image, QSize target);

// The image in 32-bit colour, which the fit reads (Format_RGB32, Format_ARGB32 or
// Format_ARGB32_Premultiplied as it is; any other converted). Smoothly scaled, an indexed image
// would stay indexed: its blended colours forced back into a palette, a 1-bit one dithered to
// black and white.
QImage TrueColour(const QImage& image);

// A picture that is not an icon as the canvas takes it, in one resampling step: fitted whole
// into kIconSide x kIconSide by the source-square rule (CanvasFit), offsets unrounded, each
// canvas pixel whose centre the picture covers the exact area average of the picture (each image
// pixel weighed by the part of the picture it stands for) over the part of that pixel it covers
// (AreaReducer), transparent elsewhere. A picture read in strips went through the same step as
// it was read (ImportedPicture::fitted) and comes as it is.
QImage CanvasImage(const ImportedPicture& picture);

}  // namespace picture
