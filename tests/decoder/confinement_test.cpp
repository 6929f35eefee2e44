// The decoder process itself: the pictures it decodes match the editor's own import, it holds
// every hostile picture to its bounds, and its confinement stops what no decoder may do.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "decoder/client.h"
#include "picture/import.h"
#include "picture/kinds.h"
#include "picture/reduce.h"
#include "support/hostile.h"
#include "support/photo.h"
#include "support/kindfixture.h"
#include "support/pictures.h"

namespace {

using testing_support::Encoded;

class DecoderProcess : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // The answer for a request about the file at path (or /dev/null).
    decoder::Answer Ask(const decoder::Request& request, const QString& path = {}) {
        const int fd = ::open(path.isEmpty() ? "/dev/null" : QFile::encodeName(path).constData(),
                              O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        QString error;
        std::unique_ptr<decoder::Job> job = decoder::Start(request, fd, &error);
        ::close(fd);
        EXPECT_TRUE(job) << error.toStdString();
        if (!job) return {};
        return decoder::WaitFor(*job);
    }

    QTemporaryDir dir;
};

}  // namespace

// Each kind's sample, handed over as a file, and a picture handed over as data come back as the
// canvas gets them from the import in the editor's own process.
TEST_F(DecoderProcess, DecodesEveryKindAsTheImportDoes) {
    const auto kinds = picture::PictureKinds();
    for (const picture_test::KindFixture* sample : picture_test::KindFixtures()) {
        const QString name = QStringLiteral("sample.") + QLatin1String(sample->extension);
        const QString path = Write(name, sample->sample());
        const picture::PictureKind* kind = picture::FindPictureKind(name);
        ASSERT_TRUE(kind) << name.toStdString();
        const auto here = picture::DecodePictureFile(*kind, path);
        ASSERT_TRUE(here) << name.toStdString();
        decoder::Request request;
        request.kind = qint32(kind - kinds.data());
        const decoder::Answer there = Ask(request, path);
        ASSERT_TRUE(there.picture) << name.toStdString() << ": " << there.reason.toStdString();
        EXPECT_EQ(there.picture->icon, here->icon) << name.toStdString();
        EXPECT_EQ(there.picture->icon ? there.picture->image : picture::CanvasImage(*there.picture),
                  here->icon ? here->image : picture::CanvasImage(*here))
            << name.toStdString();
    }
    const QByteArray photo = Encoded(testing_support::PhotoLike(400, 300), "png");
    std::unique_ptr<decoder::Job> job = decoder::DecodeData(photo);
    ASSERT_TRUE(job);
    const decoder::Answer pasted = decoder::WaitFor(*job);
    ASSERT_TRUE(pasted.picture) << pasted.reason.toStdString();
    EXPECT_EQ(pasted.picture->image,
              picture::CanvasImage(*picture::DecodePictureData(photo)));
}

// An SVG whose drawing holds text is drawn with its text: the decoder has the GUI's fonts,
// loaded before it was confined.
TEST_F(DecoderProcess, SvgTextIsDrawn) {
    const QByteArray svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\">"
        "<rect width=\"64\" height=\"64\" fill=\"#0000ff\"/>"
        "<text x=\"2\" y=\"50\" font-size=\"48\" fill=\"#ffffff\">W</text></svg>";
    std::unique_ptr<decoder::Job> job = decoder::DecodeData(svg);
    ASSERT_TRUE(job);
    const decoder::Answer a = decoder::WaitFor(*job);
    ASSERT_TRUE(a.picture) << a.reason.toStdString();
    const QImage canvas = picture::CanvasImage(*a.picture);
    int light = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) light += qRed(canvas.pixel(x, y)) > 128;
    EXPECT_GT(light, 10);
}

// Every trial of what the confinement forbids is stopped: the decoder either fails the call or
// is ended, and the editor gets a refusal, never a picture. Opening a FIFO nobody writes would
// wait for good if the open were let through.
TEST_F(DecoderProcess, ConfinementStopsWhatNoDecoderMayDo) {
    const QString secret = Write(QStringLiteral("secret.txt"), "the user's own file");
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("fifo")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const struct {
        const char* name;
        decoder::Trial trial;
        QByteArray path;
    } rows[] = {
        {"open a file of the user's", decoder::Trial::OpenFile, QFile::encodeName(secret)},
        {"open a FIFO", decoder::Trial::OpenFile, fifo},
        {"open the password file", decoder::Trial::OpenFile, "/etc/passwd"},
        {"connect", decoder::Trial::Connect, {}},
        {"fork", decoder::Trial::Fork, {}},
        {"allocate past the bound", decoder::Trial::Allocate, {}},
    };
    for (const auto& r : rows) {
#ifdef TSUBU_SANITIZE
        if (r.trial == decoder::Trial::Allocate) continue;  // the sanitizers' memory has no bound
#endif
        decoder::Request request;
        request.trial = r.trial;
        request.trialPath = r.path;
        QElapsedTimer clock;
        clock.start();
        const decoder::Answer a = Ask(request);
        EXPECT_FALSE(a.picture) << r.name << ": " << a.reason.toStdString();
        EXPECT_FALSE(a.reason.isEmpty()) << r.name;
        EXPECT_LT(clock.elapsed(), 10'000) << r.name;
    }
}

// Each hostile picture, pasted as data, is refused or loads within the bounds, and never shows
// what it names outside itself.
TEST_F(DecoderProcess, HostilePicturesAreHeldToTheirBounds) {
    for (const testing_support::HostilePicture& h : testing_support::HostilePictures()) {
        QTemporaryDir folder;
        std::unique_ptr<decoder::Job> job = decoder::DecodeData(h.bytes(folder.path()));
        ASSERT_TRUE(job) << h.name;
        const decoder::Answer a = decoder::WaitFor(*job);
        EXPECT_EQ(a.picture.has_value(), h.loads) << h.name << ": " << a.reason.toStdString();
        if (!a.picture) continue;
        const QImage canvas = picture::CanvasImage(*a.picture);
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x)
                if (h.absent) {
                    ASSERT_NE(canvas.pixel(x, y) | 0xff000000u, h.absent) << h.name;
                }
    }
}
