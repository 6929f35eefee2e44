#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringView>
#include <optional>

class QWidget;

namespace settings {

// The window placement kept in the settings file: section "Windows", one key per window, value
// "left,top,width,height" of the whole window in twips (15 to a pixel).

// Restores the placement stored under `key`. With nothing stored the window is centred on the
// primary screen at its present size. The size is kept between the window's minimum size and
// the screen's available area, and a window whose title strip (its top `titleHeight` pixels,
// by which it is moved) would be on no screen is centred on the primary screen instead, so it
// can always be reached. Where the platform does not let a program place its windows, only the
// size is restored.
void LoadFormPos(QWidget& window, const QString& key, int titleHeight);

// Stores the normal placement of the window under `key`, also when it is maximised or
// minimised. Where the platform does not let a program know its window's position, the stored
// left and top are kept as they were and only the size is written.
void SaveFormPos(const QWidget& window, const QString& key);

// Whether the platform lets a program read and set its windows' positions: not under Wayland,
// where Qt reports every window at 0,0.
bool PlatformPlacesWindows();
// Overrides the answer above (tests play the other platform); nullopt asks the platform again.
void SetPlatformPlacesWindowsForTesting(std::optional<bool> places);

// The parts below are what the functions above are made of.

// A number read from the start of `text`: blanks skipped, an optional sign, digits with at most
// one decimal point, an optional exponent; reading stops at the first other character. Text
// without a number reads as 0; a number too large for a double reads as an infinity.
double ReadNumber(QStringView text);

// The shortest plain decimal text that reads back as the same single-precision number: 1872,
// 7.5, -1500, 3000000 (never an exponent form such as 3e+06).
QString FormatSingle(float value);

// The value stored for a window at `rect` (pixels).
QString PlacementValue(const QRect& rect);

// The value stored for a window of `size` (pixels) where its position is unknown: the left and
// top of `stored` exactly as they were (empty when nothing was stored), then the new size.
QString SizeOnlyValue(const QString& stored, const QSize& size);

// `window` moved so that it stands in the middle of `screen`, the remainder of an odd difference
// dropped; its size is unchanged.
QRect CentredOn(const QRect& window, const QRect& screen);

// Where a window now at `window` goes when `value` is restored, the primary screen being
// `screen` (pixels). The stored left, top, width and height are applied one after the other; a
// left greater than the screen width centres the window first, however large it is. A position
// beyond what a window can hold is taken as the farthest one it can (off every screen). A width
// or height of zero or less is refused: it and the numbers after it are left out. A size of
// less than a pixel is one pixel, one beyond what a window can hold is the largest it can.
QRect RestoredPlacement(const QString& value, const QRect& window, const QRect& screen);

// `window` made whole and reachable on `screens` (their available areas; `primary` among them):
// its size kept between `minimum` and the available area of the screen its title strip (the top
// `titleHeight` pixels) is on, the screen wins when it is the smaller; when the strip is then
// on no screen, the window is centred on `primary` at a size that fits there.
QRect FitToScreens(const QRect& window, int titleHeight, const QSize& minimum,
                   const QList<QRect>& screens, const QRect& primary);

}  // namespace settings
