#include "picture/jpegmarkers.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <functional>
#include <optional>

#include "picture/import.h"
#include "picture/jpeg.h"

namespace picture {
namespace {

constexpr std::uint8_t kComment = 0xFE, kApp1 = 0xE1, kApp2 = 0xE2;
constexpr int kMostData = 65533;  // a segment's length field counts itself

QByteArray Segment(std::uint8_t marker, const QByteArray& data) {
    QByteArray out("\xff", 1);
    out += char(marker);
    out += char((data.size() + 2) >> 8);
    out += char((data.size() + 2) & 0xff);
    return out + data;
}

// An EXIF segment with one Orientation entry (a little-endian TIFF header, one directory).
QByteArray Exif(int orientation) {
    QByteArray exif("Exif\0\0II*\0\x08\0\0\0", 14);
    exif += QByteArray("\x01\x00\x12\x01\x03\x00\x01\x00\x00\x00", 10);
    exif += char(orientation);
    exif += QByteArray("\0\0\0\0\0\0", 7);
    return Segment(kApp1, exif);
}

// The profile in as many ICC_PROFILE segments as it takes, `per` bytes of it in each.
QByteArray Profile(const QByteArray& icc, int per = 65519) {
    const int count = int((icc.size() + per - 1) / per);
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        out += Segment(kApp2, QByteArray("ICC_PROFILE\0", 12) + char(i + 1) + char(count) +
                                  icc.mid(qsizetype(i) * per, per));
    }
    return out;
}

// A 64x32 picture of four colours, so that a turn shows.
QByteArray Picture() {
    QImage image(64, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, y, qRgb(x < 32 ? 200 : 30, y < 16 ? 40 : 210, 90));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    EXPECT_TRUE(writer.write(image));
    return buffer.data();
}

// The picture with these segments after its first (JFIF) one.
QByteArray With(const QByteArray& jpeg, const QByteArray& segments) {
    const int app0 = 4 + (quint8(jpeg[4]) << 8 | quint8(jpeg[5]));
    return jpeg.left(app0) + segments + jpeg.mid(app0);
}

// The marker of each segment before the first scan.
std::vector<std::uint8_t> Markers(const QByteArray& jpeg) {
    std::vector<std::uint8_t> markers;
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && quint8(jpeg[at]) == 0xff) {
        const std::uint8_t marker = quint8(jpeg[at + 1]);
        markers.push_back(marker);
        if (marker == 0xda) break;
        at += 2 + (quint8(jpeg[at + 2]) << 8 | quint8(jpeg[at + 3]));
    }
    return markers;
}

QByteArray Repeated(std::uint8_t marker, const QByteArray& data, int times) {
    return Segment(marker, data).repeated(times);
}

// Qt's decoder had libjpeg keep every comment, APP1 and APP2 segment and copied each again: 4,000
// comments of 64 KB took 1.5 GB, as many APP1 or APP2 segments about 785 MB, outside the import's
// memory bound. Only the EXIF segment and the colour profile the import uses reach it now, and
// what they cost is counted; the picture comes out as it would without the others.
TEST(JpegForDecoder, OnlyTheExifSegmentAndTheProfileReachTheDecoder) {
    const QByteArray plain = Picture();
    const QByteArray comment(kMostData, 'c');
    const QByteArray xmp = "http://ns.adobe.com/xap/1.0/" + QByteArray(kMostData - 28, 'x');
    const QByteArray p3 = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    const QByteArray large(kMaxJpegProfileBytes + 1, 'p');
    struct Case {
        const char* what;
        QByteArray segments;  // put after the JFIF segment
        QByteArray kept;      // of them, what the decoder must see
    };
    const Case cases[] = {
        {"comments", Repeated(kComment, comment, 100), ""},
        {"XMP segments before the EXIF one", Repeated(kApp1, xmp, 100) + Exif(6), Exif(6)},
        {"EXIF segments after the first",
         Exif(6) + Repeated(kApp1, QByteArray("Exif\0\0", 6) + xmp.left(kMostData - 6), 100),
         Exif(6)},
        {"APP2 segments that hold no profile", Repeated(kApp2, "FPXR" + comment.left(9000), 100),
         ""},
        {"a profile in several segments", Profile(p3, 100), Profile(p3, 100)},
        {"a profile over the limit", Profile(large), ""},
        {"a profile among comments",
         Segment(kComment, comment) + Profile(p3) + Segment(kComment, comment), Profile(p3)},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto decode = [&](const QByteArray& bytes) {
        QFile file(dir.filePath("photo.jpg"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        QString error;
        std::optional<ImportedPicture> picture =
            DecodePictureFile(*FindPictureKind("photo.jpg"), dir.filePath("photo.jpg"), &error);
        EXPECT_TRUE(picture) << error.toStdString();
        return picture ? picture->image : QImage();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray file = With(plain, c.segments);
        const QByteArray wanted = With(plain, c.kept);
        const QByteArray given = JpegForDecoder(file);
        EXPECT_EQ(Markers(given), Markers(wanted));
        EXPECT_EQ(given, wanted);
        const QImage got = decode(file);
        EXPECT_FALSE(got.isNull());
        EXPECT_EQ(got, decode(wanted));
        // What the decoder keeps of them is counted: three times the kept segments' data, and
        // the stream when it is not the file.
        const std::optional<DeclaredSize> declared = CheckWholeJpeg(file);
        ASSERT_TRUE(declared);
        const qint64 keptData =
            c.kept.size() - 4 * qint64(Markers(QByteArray("\xff\xd8", 2) + c.kept).size());
        const qint64 stream = given.size() == file.size() ? 0 : given.size();
        EXPECT_EQ(declared->decoderBytes, 3 * keptData + stream);
    }
}

}  // namespace
}  // namespace picture
