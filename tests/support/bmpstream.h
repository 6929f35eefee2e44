#pragma once

// Reading a bitmap file in strips, as the import reads one too large for Qt's decoder or
// compressed: for the tests of programs that link the picture library.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QString>
#include <optional>

#include "picture/bmp.h"

namespace picture_test {

// The fitted picture of the bitmap file at `path`, read by the strip reader; a failure when the
// file is no bitmap the strip reader takes.
inline std::optional<QImage> StreamBitmapFile(const QString& path, QString* error = nullptr) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const std::optional<picture::BitmapLayout> layout =
        picture::StreamableBitmap(file.read(picture::kBitmapHeadSize));
    if (!layout) {
        ADD_FAILURE() << "not streamable";
        return std::nullopt;
    }
    return picture::StreamBitmap(file, *layout, error);
}

}  // namespace picture_test
