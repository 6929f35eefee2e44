#pragma once

// Picture files read by the picture library and shown on a canvas as the editor's canvas shows
// them, without the editor: the fixture of the picture library's import tests, whose cases
// compare canvas pixels. For programs that link the picture library.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTemporaryDir>
#include <optional>

#include "picture/import.h"
#include "picture/kinds.h"
#include "picture/reduce.h"

namespace picture_test {

// Draws the picture's canvas image (picture::CanvasImage) over `canvas`, a canvas-sized image,
// as the editor's canvas shows a placed picture that is not an icon: where the picture does not
// lie, the canvas keeps what it showed.
inline void PlaceOnCanvas(QImage& canvas, const picture::ImportedPicture& picture) {
    const QImage fitted = picture::CanvasImage(picture);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(fitted.rect()), fitted, QRectF(fitted.rect()));
}

// Picture files written into a folder, read as the kind their name gives, and placed on a canvas
// that shows kMarker until a picture is placed on it.
class ImportTest : public ::testing::Test {
  protected:
    // What the canvas showed before a load: a colour no picture here uses.
    static constexpr QRgb kMarker = qRgb(0, 160, 0);

    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString Write(const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return name;
    }
    std::optional<picture::ImportedPicture> Decode(const QString& name, QString* error = nullptr) {
        const picture::PictureKind* kind = picture::FindPictureKind(name);
        if (!kind) {
            ADD_FAILURE() << "no kind of picture is named " << name.toStdString();
            return std::nullopt;
        }
        return picture::DecodePictureFile(*kind, dir.filePath(name), error);
    }
    void Place(const picture::ImportedPicture& picture) { PlaceOnCanvas(canvas, picture); }
    // Decode, then Place on success. False, with nothing changed, on failure.
    bool Load(const QString& name, QString* error = nullptr) {
        const std::optional<picture::ImportedPicture> picture = Decode(name, error);
        if (!picture) return false;
        Place(*picture);
        return true;
    }
    void Cls() { canvas.fill(kMarker); }
    QRgb Pixel(int x, int y) const { return canvas.pixel(x, y); }

    QTemporaryDir dir;
    QImage canvas = Blank();

  private:
    static QImage Blank() {
        QImage blank(picture::kIconSide, picture::kIconSide, QImage::Format_RGB32);
        blank.fill(kMarker);
        return blank;
    }
};

}  // namespace picture_test
