#include "settings/formpos.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "editor/twips.h"
#include "settings/ini.h"

namespace settings {
namespace {

const QString kSection = QStringLiteral("Windows");

std::optional<bool> placesOverride;

// The largest position or size a window can take (QWIDGETSIZE_MAX).
constexpr int kMaxPixels = (1 << 24) - 1;

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Twips to a position in pixels; one beyond what a window can hold is the farthest it can.
int ToPosition(double twips) {
    const double limit = double(kMaxPixels) * editor::kTwipsPerPixel;
    return editor::TwipsToPixels(std::clamp(twips, -limit, limit));
}

// Twips to a size in pixels, or nothing when the window would refuse it (zero or less). A
// fraction of a pixel is still a size; one beyond what a window can hold is the largest it can.
std::optional<int> ToSize(double twips) {
    if (!(twips > 0)) return std::nullopt;
    return std::max(ToPosition(twips), 1);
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
    // Fixed notation: the settings file holds plain decimals, and the shortest fixed form still
    // reads back as the same number. The largest single has 39 digits.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString PlacementValue(const QRect& rect) {
    const auto twips = [](int pixels) {
        return FormatSingle(float(editor::PixelsToTwips(pixels)));
    };
    return QStringList{twips(rect.left()), twips(rect.top()), twips(rect.width()),
                       twips(rect.height())}
        .join(u',');
}

QString SizeOnlyValue(const QString& stored, const QSize& size) {
    const QStringList parts = (stored + QStringLiteral(",,")).split(u',');
    return QStringList{parts[0], parts[1], FormatSingle(float(editor::PixelsToTwips(size.width()))),
                       FormatSingle(float(editor::PixelsToTwips(size.height())))}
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

    if (!parts[0].isEmpty()) {
        // Compared in twips before any conversion, so no left is too large to centre.
        const double left = ReadNumber(parts[0]);
        if (left > editor::PixelsToTwips(screen.width())) {
            placed = CentredOn(placed, screen);
        } else {
            placed.moveLeft(ToPosition(left));
        }
    }
    if (!parts[1].isEmpty()) placed.moveTop(ToPosition(ReadNumber(parts[1])));
    if (!parts[2].isEmpty()) {
        const std::optional<int> width = ToSize(ReadNumber(parts[2]));
        if (!width) return placed;
        placed.setWidth(*width);
    }
    if (!parts[3].isEmpty()) {
        const std::optional<int> height = ToSize(ReadNumber(parts[3]));
        if (!height) return placed;
        placed.setHeight(*height);
    }
    return placed;
}

namespace {

QRect TitleStrip(const QRect& window, int titleHeight) {
    return QRect(window.left(), window.top(), window.width(),
                 std::min(titleHeight, window.height()));
}

// The screen that shows most of the title strip; nothing when no screen shows any of it.
const QRect* HomeScreen(const QRect& window, int titleHeight, const QList<QRect>& screens) {
    const QRect strip = TitleStrip(window, titleHeight);
    const QRect* home = nullptr;
    qint64 most = 0;
    for (const QRect& screen : screens) {
        const QRect shown = screen.intersected(strip);
        const qint64 area = qint64(shown.width()) * shown.height();
        if (!shown.isEmpty() && area > most) {
            home = &screen;
            most = area;
        }
    }
    return home;
}

// At least the minimum, at most the screen: a window larger than its screen is not whole.
QSize Fitted(const QSize& size, const QSize& minimum, const QRect& screen) {
    return size.expandedTo(minimum).boundedTo(screen.size());
}

}  // namespace

QRect FitToScreens(const QRect& window, int titleHeight, const QSize& minimum,
                   const QList<QRect>& screens, const QRect& primary) {
    if (screens.isEmpty()) return window;
    const QRect* home = HomeScreen(window, titleHeight, screens);
    QRect fitted(window.topLeft(), Fitted(window.size(), minimum, home ? *home : primary));
    // Checked again at the fitted size: a narrower window may have left its screen.
    if (HomeScreen(fitted, titleHeight, screens) == nullptr) {
        fitted = CentredOn(QRect(QPoint(), Fitted(fitted.size(), minimum, primary)), primary);
    }
    return fitted;
}

bool PlatformPlacesWindows() {
    if (placesOverride) return *placesOverride;
    // "wayland", "wayland-egl" and the like.
    return !QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
}

void SetPlatformPlacesWindowsForTesting(std::optional<bool> places) {
    placesOverride = places;
}

void LoadFormPos(QWidget& window, const QString& key, int titleHeight) {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr) return;
    QList<QRect> screens;
    for (const QScreen* s : QGuiApplication::screens()) screens.append(s->availableGeometry());

    // The window has no frame, so its frame geometry is the whole window the value describes.
    const QRect placed =
        RestoredPlacement(SettingRead(kSection, key), window.frameGeometry(), primary->geometry());
    const QRect fitted = FitToScreens(placed, titleHeight, window.minimumSize(), screens,
                                      primary->availableGeometry());
    window.resize(fitted.size());
    if (PlatformPlacesWindows()) window.move(fitted.topLeft());
}

void SaveFormPos(const QWidget& window, const QString& key) {
    // The normal placement, not the maximised one, is what the next start should restore.
    QRect rect = window.frameGeometry();
    if (window.isMaximized() || window.isFullScreen()) {
        const QRect normal = window.normalGeometry();
        if (normal.isValid()) rect = normal;
    }
    if (PlatformPlacesWindows()) {
        SettingWrite(kSection, key, PlacementValue(rect));
    } else {
        // The position Qt reports here is not the window's: keep the one stored.
        SettingWrite(kSection, key, SizeOnlyValue(SettingRead(kSection, key), rect.size()));
    }
}

}  // namespace settings
