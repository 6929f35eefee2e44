/*
 * Builds the table of hostile pictures for the import tests. Each row makes its bytes in a lambda
 * that gets the test's folder, so rows that need side files (a FIFO, a picture outside the canvas)
 * create them only when the test asks for the bytes. Every SVG row is drawn on a full-size
 * background of #2040c0, the same value as kHostileDrawn.
 */
#include "support/hostile.h"

#include <sys/stat.h>

#include <QFile>

#include "support/pictures.h"
#include "support/pngfixture.h"
#include "support/slowfiles.h"

namespace testing_support {

namespace {

// The colour of the picture written outside the document; the local-pictures row lists it as
// absent, so the test checks that none of it reaches the canvas.
constexpr QRgb kOutside = 0xffff0000u;

QByteArray Svg(int width, int height, const QByteArray& body) {
    return QByteArray("<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                      "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"") +
           QByteArray::number(width) + "\" height=\"" + QByteArray::number(height) + "\">\n" +
           "<rect width=\"100%\" height=\"100%\" fill=\"#2040c0\"/>\n" + body + "</svg>\n";
}

QByteArray Image(const QByteArray& href, int side) {
    return "<image x=\"0\" y=\"0\" width=\"" + QByteArray::number(side) + "\" height=\"" +
           QByteArray::number(side) + "\" xlink:href=\"" + href + "\"/>\n";
}

// A red picture in the folder, which a row names from outside.
QString OutsidePicture(const QString& folder) {
    const QString path = folder + QStringLiteral("/outside.png");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(Encoded(Solid(64, 64, kOutside), "png"));
    return path;
}

}  // namespace

std::vector<HostilePicture> HostilePictures() {
    return {
        {"svg_image_names_a_fifo", ".svg",
         [](const QString& folder) {
             // The FIFO is named twice below, once as a file URL and once as a bare path, and the
             // row still expects the picture to load, so reading must not wait for a writer.
             const QByteArray fifo = QFile::encodeName(folder + QStringLiteral("/fifo"));
             ::mkfifo(fifo.constData(), 0600);
             return Svg(32, 32, Image("file://" + fifo, 32) + Image(fifo, 32));
         },
         true},
        {"svg_translucent_rectangles_at_7000", ".svg",
         [](const QString&) {
             // There are 1000 half-opaque rectangles, each covering the whole 7000x7000 canvas
             // (49,000,000 pixels).
             QByteArray rects;
             for (int i = 0; i < 1000; ++i)
                 rects += "<rect width=\"7000\" height=\"7000\" fill=\"#2040c0\" "
                          "fill-opacity=\"0.5\"/>\n";
             return Svg(7000, 7000, rects);
         },
         true},
        {"svg_embeds_eight_pictures_of_5600", ".svg",
         [](const QString&) {
             // Each embedded PNG declares 5600x5600, which is 31,360,000 pixels, so the eight
             // together declare 250,880,000; the row expects a refusal.
             const QByteArray href =
                 "data:image/png;base64," + picture_test::PngDeclaring(5600, 5600).toBase64();
             QByteArray images;
             for (int i = 0; i < 8; ++i) images += Image(href, 32);
             return Svg(32, 32, images);
         },
         false},
        {"svg_names_local_pictures", ".svg",
         [](const QString& folder) {
             const QByteArray outside = QFile::encodeName(OutsidePicture(folder));
             QByteArray images;
             // Odd i names the picture by file URL and even i by bare path, so each form appears
             // four times.
             for (int i = 0; i < 8; ++i) images += Image(i % 2 ? "file://" + outside : outside, 32);
             return Svg(32, 32, images + Image("/etc/passwd", 32));
         },
         true, kOutside},
        {"png_16_bit_rgba_of_7900", ".png",
         [](const QString&) { return picture_test::PngDeclaring(7900, 7900, 16, 6); }, false},
        {"png_with_60_text_chunks_of_4_mb", ".png",
         [](const QString&) {
             QByteArray text;
             // 4 << 20 is 4 MiB, so the 60 chunks hold 240 MiB of text around a 32x32 picture that
             // must still load.
             for (int i = 0; i < 60; ++i) text += PngCompressedText(4 << 20);
             return PngWithChunks(Encoded(Solid(32, 32, kHostileDrawn), "png"), text);
         },
         true},
    };
}

}  // namespace testing_support
