#include "palette.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "inputmasks.h"

namespace app {

namespace {
constexpr double p = kTwipsPerPixel;  // one pixel, in twips
}  // namespace

double RoundHalfEven(double v) {
    if (std::abs(v - std::trunc(v)) == 0.5) return 2.0 * std::round(v / 2.0);
    return std::round(v);
}

PaletteLayout LayoutPaletteTwips(double W, double H) {
    PaletteLayout l{};
    // One pixel less than the width, so that the last cell's gap stays inside the palette.
    l.cellW = (W - p) / 8;
    l.cellH = H / 2;
    for (int i = 0; i < 16; ++i) {
        l.cells[i] = {(i % 8) * l.cellW, (i / 8) * l.cellH, l.cellW - 2 * p, l.cellH - 2 * p};
    }
    l.left = {0, 0, l.cellW - 2 * p, l.cellH - 4 * p};
    l.right = {0, l.cellH - 2 * p, l.cellW - 2 * p, l.cellH - 4 * p};
    l.transpare = {9 * l.cellW + 16 * p, 0, l.cellW - 4 * p, l.cellH - 4 * p};
    return l;
}

std::optional<int> PaletteIndexAt(double x, double y, double W, double H) {
    // The pick's rows are H / 2.15 high although the cells are drawn H / 2 high: the rows it
    // picks are what users of the palette have always got, so the odd divisor stays.
    const double rowH = RoundHalfEven(H / 2.15);
    const double colW = RoundHalfEven(W / 8);
    if (rowH == 0 || colW == 0) return std::nullopt;
    // The row drops its remainder toward zero, so a release a little above the palette is still
    // the top row; the column rounds down, so one left of the palette is column −1.
    const long long row = static_cast<long long>(RoundHalfEven(y)) / static_cast<long long>(rowH);
    const double col = std::floor(x / colW);
    const double index = double(row) * 8 + col;
    if (!(index >= 0 && index <= 15)) return std::nullopt;
    return int(index);
}

QString ColorName(editor::ColorValue c) {
    if (c == editor::kInactiveTitleBar) return QString::fromUtf16(kKeyColorName);
    for (std::size_t i = 0; i < kPalColors.size(); ++i) {
        if (kPalColors[i] == c) return QString::fromUtf16(kPalColorNames[i]);
    }
    const QRgb rgb = editor::ToQRgb(c);
    return QStringLiteral("RGB(%1, %2, %3)").arg(qRed(rgb)).arg(qGreen(rgb)).arg(qBlue(rgb));
}

QRect BoxPixels(const TwipBox& box) {
    const int left = editor::TwipsToPixels(box.x);
    const int top = editor::TwipsToPixels(box.y);
    const int right = editor::TwipsToPixels(box.x + box.w);
    const int bottom = editor::TwipsToPixels(box.y + box.h);
    return QRect(left, top, right - left, bottom - top);
}

QRectF FilledBoxPixels(const TwipBox& box) {
    return QRectF(box.x / p, box.y / p, box.w / p + 1, box.h / p + 1);
}

PaletteView::PaletteView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PaletteView::SetCells(const std::array<TwipBox, 16>& cells,
                           const std::array<editor::ColorValue, 16>& colors) {
    cells_ = cells;
    colors_ = colors;
    update();
}

void PaletteView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(editor::ToQRgb(editor::kWindow)));
    for (int i = 0; i < 16; ++i) {
        painter.fillRect(FilledBoxPixels(cells_[i]), QColor(editor::ToQRgb(colors_[i])));
    }
}

// Taken so that the release comes here even when it happens outside the palette.
void PaletteView::mousePressEvent(QMouseEvent*) {}

void PaletteView::mouseReleaseEvent(QMouseEvent* e) {
    if (MouseUp && (e->button() & kHandledButtons)) MouseUp(e->button(), e->position() * p);
}

void LayoutPalette(PaletteView& picPalet, std::array<editor::ColorValue, 16>& PalColors,
                   QWidget& picLeft, QWidget& picRight, QWidget& picTranspare) {
    const PaletteLayout l = LayoutPaletteTwips(picPalet.ScaleWidth(), picPalet.ScaleHeight());
    PalColors = kPalColors;
    picPalet.SetCells(l.cells, PalColors);
    picLeft.setGeometry(BoxPixels(l.left));
    picRight.setGeometry(BoxPixels(l.right));
    picTranspare.setGeometry(BoxPixels(l.transpare));
}

}  // namespace app
