#include "picture/wholefile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include "support/filebytes.h"

namespace picture {
namespace {

// Distinct bytes, so that a piece read twice or at the wrong place shows.
QByteArray Content(qint64 length) {
    QByteArray bytes(length, '\0');
    for (qint64 i = 0; i < length; ++i) bytes[i] = char(i * 7 + i / 251);
    return bytes;
}

// The file's size is taken when it is opened; another program then rewrites it shorter or
// longer before it is read. A mapped file that shrank ends the program with SIGBUS.
TEST(ReadWholeFile, ReadsTheFileAsItIsWhenItIsReadWhateverItsSizeSaid) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const qint64 cap = 1 << 20;
    struct Case {
        const char* name;
        qint64 said;  // the size when the file was opened
        qint64 now;   // its length when it is read
    };
    const Case cases[] = {
        {"as long as it said", 300000, 300000},
        {"shrank to a tenth", 300000, 30000},
        {"shrank to nothing", 300000, 0},
        {"grew", 30000, 300000},
        {"said nothing, as a kernel file does", 0, 70000},
        {"exactly the cap", cap, cap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        testing_support::WriteBytes(path, Content(c.said));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        ASSERT_EQ(file.size(), c.said);
        ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 0), 0);
        testing_support::WriteBytes(path, Content(c.now));

        QString error;
        const std::optional<QByteArray> bytes = ReadWholeFile(file, c.said, cap, &error);
        ASSERT_TRUE(bytes) << error.toStdString();
        EXPECT_EQ(*bytes, Content(c.now));
    }
}

TEST(ReadWholeFile, RefusesMoreThanTheCap) {
    const qint64 cap = 100000;
    struct Case {
        const char* name;
        qint64 said;
        qint64 length;
    };
    const Case cases[] = {
        {"said so", cap + 1, cap + 1},
        {"said less", 10, cap + 1},
        {"said nothing", 0, 3 * cap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray content = Content(c.length);
        QBuffer buffer(&content);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        QString error;
        EXPECT_FALSE(ReadWholeFile(buffer, c.said, cap, &error));
        EXPECT_EQ(error, QStringLiteral("larger than any picture"));
    }
}

}  // namespace
}  // namespace picture
