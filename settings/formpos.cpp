#include "settings/formpos.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "settings/ini.h"

namespace settings {
namespace {

const QString kSection = QStringLiteral("Windows");

// The largest position or size a window can take (QWIDGETSIZE_MAX).
constexpr int kMaxPixels = (1 << 24) - 1;

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Twips to pixels, or nothing when the window could not take the number.
bool ToPixels(double twips, int& pixels) {
    if (!(std::abs(twips) <= double(kMaxPixels) * kTwipsPerPixel)) return false;
    pixels = TwipsToPixels(twips);
    return true;
}

bool ToSize(double twips, int& pixels) {
    if (!(twips > 0) || !ToPixels(twips, pixels)) return false;
    // A size of a fraction of a pixel is still a size.
    pixels = std::max(pixels, 1);
    return true;
}

// The power of ten of the leading digit of a number written as digits, an optional point and an
// optional exponent; it tells a number too large for a double from one too small.
long long DecimalMagnitude(const std::string& number) {
    const std::size_t e = number.find('e');
    const std::string mantissa = number.substr(0, e);
    long long exponent = 0;
    if (e != std::string::npos) {
        const bool negative = number[e + 1] == '-';
        for (std::size_t i = e + 1; i < number.size(); ++i) {
            if (number[i] >= '0' && number[i] <= '9') {
                exponent = std::min(exponent * 10 + (number[i] - '0'), 1'000'000'000LL);
            }
        }
        if (negative) exponent = -exponent;
    }
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    if (first == std::string::npos) return 0;
    const long long place =
        first < point ? (long long)(point - first) - 1 : -(long long)(first - point);
    return place + exponent;
}

}  // namespace

double ReadNumber(QStringView text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';

    std::string number;
    bool digits = false;
    bool point = false;
    for (; i < n; ++i) {
        if (IsDigit(text[i])) {
            digits = true;
        } else if (text[i] == u'.' && !point) {
            point = true;
        } else {
            break;
        }
        number += char(text[i].unicode());
    }
    if (!digits) return 0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        std::string exponent = "e";
        if (j < n && (text[j] == u'+' || text[j] == u'-')) exponent += char(text[j++].unicode());
        if (j < n && IsDigit(text[j])) {
            while (j < n && IsDigit(text[j])) exponent += char(text[j++].unicode());
            number += exponent;
        }
    }

    // from_chars does not depend on the C locale, which QCoreApplication sets from the user's.
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error == std::errc::result_out_of_range) {
        value = DecimalMagnitude(number) < 0 ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return negative ? -value : value;
}

QString FormatSingle(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

int TwipsToPixels(double twips) {
    return int(std::lround(twips / kTwipsPerPixel));
}

float PixelsToTwips(int pixels) {
    return float(pixels) * kTwipsPerPixel;
}

QString PlacementValue(const QRect& rect) {
    return QStringList{
        FormatSingle(PixelsToTwips(rect.left())), FormatSingle(PixelsToTwips(rect.top())),
        FormatSingle(PixelsToTwips(rect.width())), FormatSingle(PixelsToTwips(rect.height()))}
        .join(u',');
}

QRect CentredOn(const QRect& window, const QRect& screen) {
    return QRect(screen.left() + (screen.width() - window.width()) / 2,
                 screen.top() + (screen.height() - window.height()) / 2, window.width(),
                 window.height());
}

QRect RestoredPlacement(const QString& value, const QRect& window, const QRect& screen) {
    if (value.isEmpty()) return CentredOn(window, screen);

    // The extra commas make the four parts exist even when fewer numbers were stored.
    const QStringList parts = (value + QStringLiteral(",,,,")).split(u',');
    QRect placed = window;
    int pixels = 0;

    if (!parts[0].isEmpty()) {
        const double left = ReadNumber(parts[0]);
        if (!ToPixels(left, pixels)) return placed;
        if (left > double(screen.width()) * kTwipsPerPixel) {
            placed = CentredOn(placed, screen);
        } else {
            placed.moveLeft(pixels);
        }
    }
    if (!parts[1].isEmpty()) {
        if (!ToPixels(ReadNumber(parts[1]), pixels)) return placed;
        placed.moveTop(pixels);
    }
    if (!parts[2].isEmpty()) {
        if (!ToSize(ReadNumber(parts[2]), pixels)) return placed;
        placed.setWidth(pixels);
    }
    if (!parts[3].isEmpty()) {
        if (!ToSize(ReadNumber(parts[3]), pixels)) return placed;
        placed.setHeight(pixels);
    }
    return placed;
}

QRect KeepReachable(const QRect& window, const QList<QRect>& screens, const QRect& primary) {
    if (screens.isEmpty()) return window;
    for (const QRect& screen : screens) {
        if (screen.intersects(window)) return window;
    }
    return CentredOn(window, primary);
}

void LoadFormPos(QWidget& window, const QString& key) {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr) return;
    const QRect screen = primary->geometry();

    // The window has no frame, so its frame geometry is the whole window the value describes.
    const QRect placed =
        RestoredPlacement(SettingRead(kSection, key), window.frameGeometry(), screen);
    window.resize(placed.size());
    window.move(placed.topLeft());

    QList<QRect> screens;
    for (const QScreen* s : QGuiApplication::screens()) screens.append(s->geometry());
    const QRect now = window.frameGeometry();
    const QRect reachable = KeepReachable(now, screens, screen);
    if (reachable != now) window.move(reachable.topLeft());
}

void SaveFormPos(const QWidget& window, const QString& key) {
    // The normal placement, not the maximised one, is what the next start should restore.
    QRect rect = window.frameGeometry();
    if (window.isMaximized() || window.isFullScreen()) {
        const QRect normal = window.normalGeometry();
        if (normal.isValid()) rect = normal;
    }
    SettingWrite(kSection, key, PlacementValue(rect));
}

}  // namespace settings
