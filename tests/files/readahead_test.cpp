#include "files/readahead.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cstdlib>

#include "files/loadimage.h"
#include "picture/reduce.h"

namespace {

QByteArray Jpeg(QRgb colour, int width) {
    QImage image(width, 40, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "jpg", 95));
    return bytes;
}

class ReadAheadTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void Write(const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // What the load of `name` gets: the read-ahead's job when it may take it, else a new one.
    std::optional<picture::ImportedPicture> Load(const QString& name) {
        std::unique_ptr<decoder::Job> job = files::TakeReadAhead(dir.path(), name);
        if (!job) job = files::StartDecodeImageFile(dir.path(), name);
        if (!job) return std::nullopt;
        return decoder::WaitFor(*job).picture;
    }
    // The colour in the middle of the canvas the load of `name` gives.
    QRgb Loaded(const QString& name) {
        const std::optional<picture::ImportedPicture> picture = Load(name);
        EXPECT_TRUE(picture.has_value()) << name.toStdString();
        if (!picture) return 0;
        const QImage image = picture::CanvasImage(*picture);
        return image.pixel(image.width() / 2, image.height() / 2);
    }

    QTemporaryDir dir;
};

bool Near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 4 && std::abs(qGreen(a) - qGreen(b)) <= 4 &&
           std::abs(qBlue(a) - qBlue(b)) <= 4;
}

const QRgb kRed = qRgb(220, 20, 20);
const QRgb kBlue = qRgb(20, 20, 220);

TEST_F(ReadAheadTest, LoadOfTheSameFileGetsThePicture) {
    Write(QStringLiteral("a.jpg"), Jpeg(kRed, 60));
    files::StartReadAhead(dir.path(), QStringLiteral("a.jpg"));
    EXPECT_TRUE(Near(Loaded(QStringLiteral("a.jpg")), kRed));
    // Taken once: the next load reads the file again.
    Write(QStringLiteral("a.jpg"), Jpeg(kBlue, 60));
    EXPECT_TRUE(Near(Loaded(QStringLiteral("a.jpg")), kBlue));
}

// Whether or not the second thread read the file before it changed, the load gives what the
// file holds now.
TEST_F(ReadAheadTest, FileChangedSinceTheStartIsReadAgain) {
    Write(QStringLiteral("a.jpg"), Jpeg(kRed, 60));
    files::StartReadAhead(dir.path(), QStringLiteral("a.jpg"));
    Write(QStringLiteral("a.jpg"), Jpeg(kBlue, 90));
    EXPECT_TRUE(Near(Loaded(QStringLiteral("a.jpg")), kBlue));
}

TEST_F(ReadAheadTest, LoadOfAnotherFileGetsThatFileAndDropsTheReadAhead) {
    Write(QStringLiteral("a.jpg"), Jpeg(kRed, 60));
    Write(QStringLiteral("b.jpg"), Jpeg(kBlue, 60));
    files::StartReadAhead(dir.path(), QStringLiteral("a.jpg"));
    EXPECT_TRUE(Near(Loaded(QStringLiteral("b.jpg")), kBlue));
    EXPECT_TRUE(Near(Loaded(QStringLiteral("a.jpg")), kRed));
}

// A file that cannot be read fails as it would without a read-ahead.
TEST_F(ReadAheadTest, MissingFileFails) {
    files::StartReadAhead(dir.path(), QStringLiteral("gone.jpg"));
    EXPECT_FALSE(Load(QStringLiteral("gone.jpg")).has_value());
}

// Another file put in its place, of the same size and modification time, is read again: the
// read-ahead compares the device and inode too.
TEST_F(ReadAheadTest, FileReplacedBySameSizeAndTimeIsReadAgain) {
    auto bitmap = [](QRgb colour) {
        QImage image(60, 40, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "bmp");
        return bytes;
    };
    Write(QStringLiteral("a.bmp"), bitmap(kRed));
    Write(QStringLiteral("b.bmp"), bitmap(kBlue));
    const QByteArray a = QFile::encodeName(dir.filePath(QStringLiteral("a.bmp")));
    const QByteArray b = QFile::encodeName(dir.filePath(QStringLiteral("b.bmp")));
    struct stat before;
    ASSERT_EQ(::stat(a.constData(), &before), 0);
    files::StartReadAhead(dir.path(), QStringLiteral("a.bmp"));
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, b.constData(), times, 0), 0);
    ASSERT_EQ(::rename(b.constData(), a.constData()), 0);
    EXPECT_TRUE(Near(Loaded(QStringLiteral("a.bmp")), kBlue));
}

}  // namespace
