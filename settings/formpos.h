#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringView>

class QWidget;

namespace settings {

// The window placement kept in the settings file: section "Windows", one key per window, value
// "left,top,width,height" of the whole window in twips (15 to a pixel).

// Restores the placement stored under `key`. With nothing stored the window is centred on the
// primary screen at its present size. A placement that would leave the window on no screen at
// all puts it in the centre of the primary screen instead, so it can always be reached.
void LoadFormPos(QWidget& window, const QString& key);

// Stores the normal placement of the window under `key`, also when it is maximised or minimised.
void SaveFormPos(const QWidget& window, const QString& key);

// The parts below are what the two functions above are made of.

constexpr int kTwipsPerPixel = 15;

// A number read from the start of `text`: blanks skipped, an optional sign, digits with at most
// one decimal point, an optional exponent; reading stops at the first other character. Text
// without a number reads as 0; a number too large for a double reads as an infinity.
double ReadNumber(QStringView text);

// The shortest text that reads back as the same single-precision number: 1872, 7.5, -1500.
QString FormatSingle(float value);

int TwipsToPixels(double twips);  // to the nearest pixel
float PixelsToTwips(int pixels);

// The value stored for a window at `rect` (pixels).
QString PlacementValue(const QRect& rect);

// `window` moved so that it stands in the middle of `screen`, the remainder of an odd difference
// dropped; its size is unchanged.
QRect CentredOn(const QRect& window, const QRect& screen);

// Where a window now at `window` goes when `value` is restored, the primary screen being
// `screen` (pixels). The stored left, top, width and height are applied one after the other; a
// left greater than the screen width centres the window first. A number the window cannot take
// (a width or height of zero or less, a position or size beyond what a window can hold) ends the
// restoring: it and the numbers after it are left out.
QRect RestoredPlacement(const QString& value, const QRect& window, const QRect& screen);

// `window` as it is when some part of it lies on one of `screens`, otherwise centred on
// `primary`.
QRect KeepReachable(const QRect& window, const QList<QRect>& screens, const QRect& primary);

}  // namespace settings
