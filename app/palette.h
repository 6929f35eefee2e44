#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

#include "editor/color.h"
#include "editor/twips.h"

// The 16-colour palette of the bottom panel. Its lengths and pointer positions are in twips
// (15 to a pixel): the cell arithmetic and the pick were laid out in that unit, and the pick's
// odd row height only gives the right rows when worked in it.
namespace app {

using editor::kTwipsPerPixel;

// Indexes 0..7 make the top row, 8..15 the bottom row, left to right.
inline constexpr std::array<editor::ColorValue, 16> kPalColors{{
    editor::RGB(255, 255, 255),
    editor::RGB(192, 192, 192),
    editor::RGB(255, 0, 0),
    editor::RGB(255, 255, 0),
    editor::RGB(0, 255, 0),
    editor::RGB(0, 255, 255),
    editor::RGB(0, 0, 255),
    editor::RGB(255, 0, 255),
    editor::RGB(128, 128, 128),
    editor::RGB(0, 0, 0),
    editor::RGB(128, 0, 0),
    editor::RGB(128, 128, 40),  // not (128,128,0): the olive is deliberately a little blue
    editor::RGB(0, 128, 0),
    editor::RGB(0, 128, 128),
    editor::RGB(0, 0, 128),
    editor::RGB(128, 0, 128),
}};

// What a screen reader calls each colour of kPalColors, index for index.
inline constexpr std::array<const char16_t*, kPalColors.size()> kPalColorNames{{
    u"白",
    u"明るい灰色",
    u"赤",
    u"黄色",
    u"黄緑",
    u"水色",
    u"青",
    u"赤紫",
    u"灰色",
    u"黒",
    u"暗い赤",
    u"オリーブ",
    u"緑",
    u"青緑",
    u"紺",
    u"紫",
}};
// The key colour's name, on its box and wherever a colour box holds it.
inline constexpr char16_t kKeyColorName[] = u"透明";

// The name of a colour a colour box can hold: a palette colour's, the key colour's, otherwise
// its red, green and blue.
QString ColorName(editor::ColorValue c);

// A box in twips: its top-left corner and its extent. For a drawn cell the extent is the Step to
// the opposite corner, which is inside the box (a filled box covers one pixel more each way); for
// a control it is the control's size.
struct TwipBox {
    double x, y, w, h;
    bool operator==(const TwipBox&) const = default;
};

// Where LayoutPalette draws the cells and puts the colour boxes, for a palette of W × H twips.
// The cells are in the palette's coordinates; the three boxes are widget rectangles (position
// and size, no extra pixel) in the panel that holds the palette.
struct PaletteLayout {
    double cellW, cellH;
    std::array<TwipBox, 16> cells;
    TwipBox left, right, transpare;
};
PaletteLayout LayoutPaletteTwips(double W, double H);

// To the nearest whole number, halves to the even one (2.5 → 2, 3.5 → 4, −2.5 → −2).
double RoundHalfEven(double v);

// The palette index picked by a release at (x, y) on a palette of W × H, all in twips; empty
// when it falls outside 0..15. Rows are H / 2.15 high, not H / 2, so the lowest part of the
// bottom row picks nothing and a release just above the middle line is already on the bottom
// row. Row and column are combined before the range test, so a release beyond the right end of
// the top row reaches the bottom row, and one just left of the bottom row gives the top row's
// last colour.
std::optional<int> PaletteIndexAt(double x, double y, double W, double H);

// Widget geometry in pixels of a twip rectangle: each corner converted as every length is.
QRect BoxPixels(const TwipBox& box);
// The pixels a filled box covers, in logical pixels (fractional at 1×, snapped when painted).
QRectF FilledBoxPixels(const TwipBox& box);

// The palette surface picPalet: paints the cells LayoutPalette gave it on the background
// (system colour 14) and reports releases with the pointer in twips.
class PaletteView : public QWidget {
    Q_OBJECT
  public:
    explicit PaletteView(QWidget* parent = nullptr);

    // The palette's size in twips.
    double ScaleWidth() const { return double(width()) * kTwipsPerPixel; }
    double ScaleHeight() const { return double(height()) * kTwipsPerPixel; }

    // The filled boxes to show, in twips, with their colours.
    void SetCells(const std::array<TwipBox, 16>& cells,
                  const std::array<editor::ColorValue, 16>& colors);

    // A release of the left, right or middle button, wherever it happens; at is in twips.
    std::function<void(Qt::MouseButton button, QPointF at)> MouseUp;

    // The cells as shown, for a screen reader: how many, where (in logical pixels of the
    // palette) and in which colour.
    int CellCount() const { return int(cells_.size()); }
    QRectF CellRect(int index) const { return FilledBoxPixels(cells_.at(std::size_t(index))); }
    editor::ColorValue CellColor(int index) const { return colors_.at(std::size_t(index)); }

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    std::array<TwipBox, 16> cells_{};
    std::array<editor::ColorValue, 16> colors_{};
};

// Fills PalColors with the palette, draws it on picPalet and moves the colour boxes under and
// beside it (the boxes are in the panel that holds picPalet). Run on every resize.
void LayoutPalette(PaletteView& picPalet, std::array<editor::ColorValue, 16>& PalColors,
                   QWidget& picLeft, QWidget& picRight, QWidget& picTranspare);

}  // namespace app
