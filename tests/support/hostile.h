#pragma once

// Pictures made to hurt whatever decodes them, each made small: a bomb by what it declares, not
// by its size. Every way a picture comes in (open, drop, paste) must refuse each or load it
// within the import's bounds, and never hang on it.

#include <QByteArray>
#include <QRgb>
#include <QString>
#include <functional>
#include <vector>

namespace testing_support {

struct HostilePicture {
    const char* name;
    const char* extension;  // as a file: ".png", ".svg" (a kind Qt reads, as pasted data is)
    // Its bytes; `folder` is a folder of the test's own that a row may put other files in (a
    // FIFO, a picture it names).
    std::function<QByteArray(const QString& folder)> bytes;
    bool loads;  // loaded within the bounds; false: refused
    // A colour that must not reach the canvas (a picture outside it that the row names), or 0.
    QRgb absent = 0;
};

std::vector<HostilePicture> HostilePictures();

// The colour of everything a loaded hostile picture draws itself.
inline constexpr QRgb kHostileDrawn = 0xff2040c0u;

}  // namespace testing_support
