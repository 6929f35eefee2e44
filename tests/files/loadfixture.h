#pragma once

// What the tests of loading a picture onto the canvas share: a fresh editor whose canvas shows a
// marker colour no picture here uses, a folder to write files into, and pictures of known
// blocks.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "editor/editview.h"
#include "editor/icoeditor.h"
#include "files/loadimage.h"

namespace load_test {

inline constexpr editor::ColorValue kMarker =
    editor::RGB(0, 160, 0);  // what the canvas showed before

// A picture whose 2x2 blocks each have their own colour, so that an exact halving gives one
// known colour per canvas pixel.
inline QRgb BlockColor(int bx, int by) {
    return qRgb(40 + 6 * bx, 30 + 7 * by, 200 - 3 * bx - 2 * by);
}
inline QImage Blocks(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, BlockColor(x / 2, y / 2));
    return image;
}

class ImportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // What the canvas showed before a load: a colour no picture here uses.
        ed.picTarget.SetBackColor(kMarker);
        editor::RedrawEdit(ed);
    }

    QString Write(const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return name;
    }
    bool Load(const QString& name, QString* error = nullptr) {
        return files::LoadImageFile(ed, dir.path(), name, error);
    }
    qint64 Pixel(int x, int y) const { return ed.picTarget.Point(x, y); }

    QTemporaryDir dir;
    editor::IcoEditor ed;
};

}  // namespace load_test
