#pragma once

// Reading a bitmap file in strips, as the import reads one too large for Qt's decoder or
// compressed: for the tests of programs that link the picture library.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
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

// A folder to write a bitmap file into, and the strip reader on it.
class BitmapFileTest : public ::testing::Test {
  protected:
    // Writes picture.bmp; returns its path.
    QString Write(const QByteArray& bytes) {
        const QString path = dir.filePath(QStringLiteral("picture.bmp"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    std::optional<QImage> Stream(const QString& path, QString* error = nullptr) {
        return StreamBitmapFile(path, error);
    }

    QTemporaryDir dir;
};

}  // namespace picture_test
