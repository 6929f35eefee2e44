#include "decoder/protocol.h"

#include <sys/socket.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDataStream>
#include <QIODevice>
#include <functional>

#include "picture/reduce.h"
#include "support/pictures.h"

namespace {

using decoder::Answer;
using testing_support::Solid;

picture::ImportedPicture Icon(int side) {
    picture::ImportedPicture p;
    p.icon = true;
    p.image = Solid(side, side, 0xff336699u).convertToFormat(QImage::Format_ARGB32);
    p.size = p.image.size();
    return p;
}

picture::ImportedPicture Photo() {
    picture::ImportedPicture p;
    p.image = Solid(300, 200, 0xffcc2211u);
    p.size = p.image.size();
    return p;
}

}  // namespace

// What the editor reads back is what the canvas would get in the editor's own process: an icon
// as it is, any other picture already fitted, with its own size.
TEST(DecoderProtocol, AnswersCarryWhatTheCanvasPlaces) {
    for (const picture::ImportedPicture& sent : {Icon(1), Icon(48), Icon(256), Photo()}) {
        const Answer read = decoder::DecodeAnswer(decoder::EncodeAnswer({sent, {}}));
        ASSERT_TRUE(read.picture) << read.reason.toStdString();
        EXPECT_EQ(read.picture->icon, sent.icon);
        EXPECT_EQ(read.picture->size, sent.size);
        EXPECT_EQ(read.picture->image, sent.icon ? sent.image : picture::CanvasImage(sent));
        EXPECT_EQ(picture::CanvasImage(*read.picture), picture::CanvasImage(sent));
    }
    const Answer refused = decoder::DecodeAnswer(
        decoder::EncodeAnswer({std::nullopt, QStringLiteral("not a picture")}));
    EXPECT_FALSE(refused.picture);
    EXPECT_EQ(refused.reason, QStringLiteral("not a picture"));
}

// An answer is trusted only as far as its sizes go: anything else is a refusal, never a
// picture of another size on the canvas.
TEST(DecoderProtocol, MalformedAnswersAreRefusals) {
    const QByteArray good = decoder::EncodeAnswer({Icon(16), {}});
    auto header = [](quint8 icon, qint32 w, qint32 h, qint32 iw, qint32 ih, qint32 format) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << quint32(0x74737241) << quint8(1) << icon << w << h << iw << ih << format;
        return bytes + QByteArray(qsizetype(iw) * ih * 4, '\0');
    };
    const struct {
        const char* name;
        QByteArray bytes;
    } rows[] = {
        {"empty", {}},
        {"another magic", QByteArray("xxxx") + good.mid(4)},
        {"cut off", good.left(good.size() - 1)},
        {"trailing bytes", good + "x"},
        {"icon over 256", header(1, 257, 1, 257, 1, QImage::Format_ARGB32)},
        {"icon of no size", header(1, 0, 0, 0, 0, QImage::Format_ARGB32)},
        {"picture not fitted", header(0, 64, 64, 64, 64, QImage::Format_ARGB32)},
        {"picture of no size", header(0, 0, 5, 32, 32, QImage::Format_ARGB32)},
        {"indexed pixels", header(1, 8, 8, 8, 8, QImage::Format_Indexed8)},
        {"too large", QByteArray(decoder::kMaxAnswerBytes + 1, '\0')},
    };
    ASSERT_TRUE(decoder::DecodeAnswer(good).picture);
    for (const auto& r : rows) {
        const Answer a = decoder::DecodeAnswer(r.bytes);
        EXPECT_FALSE(a.picture) << r.name;
        EXPECT_FALSE(a.reason.isEmpty()) << r.name;
    }
}

TEST(DecoderProtocol, RequestsRoundTripAndOthersAreRefused) {
    decoder::Request r;
    r.kind = 2;
    r.trial = decoder::Trial::OpenFile;
    r.trialPath = "/etc/passwd";
    const std::optional<decoder::Request> read = decoder::DecodeRequest(decoder::EncodeRequest(r));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->kind, 2);
    EXPECT_EQ(read->trial, decoder::Trial::OpenFile);
    EXPECT_EQ(read->trialPath, r.trialPath);
    EXPECT_FALSE(decoder::DecodeRequest(QByteArray("nonsense")));
    EXPECT_FALSE(decoder::DecodeRequest({}));
}

// A request crosses a socket with its descriptor beside it: the decoder gets the very file the
// editor opened. Bytes without a descriptor, or a length past any request, are nothing.
TEST(DecoderProtocol, RequestsCarryTheirDescriptor) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    const int file = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    decoder::Request sent;
    sent.kind = 1;
    ASSERT_TRUE(decoder::SendRequest(pair[0], sent, file));
    int got = -1;
    const std::optional<decoder::Request> received = decoder::ReceiveRequest(pair[1], &got);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->kind, 1);
    struct stat a, b;
    ASSERT_EQ(::fstat(file, &a), 0);
    ASSERT_EQ(::fstat(got, &b), 0);
    EXPECT_EQ(a.st_ino, b.st_ino);
    EXPECT_EQ(a.st_dev, b.st_dev);
    ::close(got);

    const quint32 tooLong = 1u << 20;
    ASSERT_EQ(::write(pair[0], &tooLong, sizeof tooLong), ssize_t(sizeof tooLong));
    EXPECT_FALSE(decoder::ReceiveRequest(pair[1], &got));
    for (int fd : {file, pair[0], pair[1]}) ::close(fd);
}
