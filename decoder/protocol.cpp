/*
 * Turns requests and answers into bytes and back, and carries a request over the socket. A request
 * is a length prefix sent with the descriptor beside it, then a QDataStream body; ReceiveRequest
 * takes the descriptor, bounds the length and reads the body before DecodeRequest checks it. An
 * answer is a magic, a flag, then either a short reason or a picture header with raw 32-bit rows,
 * and DecodeAnswer checks every field against the shapes an answer may have.
 */
#include "decoder/protocol.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QDataStream>
#include <cerrno>
#include <cstring>
#include <QIODevice>

#include "picture/reduce.h"

namespace decoder {

namespace {

constexpr quint32 kRequestMagic = 0x74737251;  // "tsrQ"
constexpr quint32 kAnswerMagic = 0x74737241;   // "tsrA"
constexpr int kMaxIconSide = 256;
constexpr quint32 kMaxRequestBytes = 64 * 1024;

// Room for the one descriptor a request carries.
struct Rights {
    // Aligned as a cmsghdr so that CMSG_FIRSTHDR may read the buffer as one; CMSG_SPACE gives room
    // for exactly one int.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
};

msghdr Header(iovec* data, Rights* rights) {
    msghdr header{};
    header.msg_iov = data;
    header.msg_iovlen = 1;
    header.msg_control = rights->control;
    header.msg_controllen = sizeof rights->control;
    return header;
}

// The 32-bit formats the fit and the icon reader put out, sent as they are so that the canvas
// gets the very pixels an import in the editor's own process would give.
bool IsSentFormat(qint32 format) {
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

Answer Refused(const QString& reason) {
    return {std::nullopt, reason};
}

}  // namespace

QByteArray EncodeRequest(const Request& request) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << kRequestMagic << request.kind << qint32(request.trial) << request.trialPath;
    return bytes;
}

std::optional<Request> DecodeRequest(const QByteArray& bytes) {
    QDataStream in(bytes);
    quint32 magic = 0;
    qint32 trial = 0;
    Request request;
    in >> magic >> request.kind >> trial >> request.trialPath;
    if (in.status() != QDataStream::Ok || magic != kRequestMagic) return std::nullopt;
    // The trial is range-checked as an integer before the cast, so no value outside None to
    // Allocate becomes a Trial.
    if (trial < qint32(Trial::None) || trial > qint32(Trial::Allocate)) return std::nullopt;
    request.trial = Trial(trial);
    return request;
}

bool SendRequest(int socket, const Request& request, int fd) {
    const QByteArray bytes = EncodeRequest(request);
    const quint32 length = quint32(bytes.size());
    // The length prefix goes in host byte order, unlike the big-endian body; ReceiveRequest reads
    // it back the same way, and a descriptor can only pass between processes on one machine.
    QByteArray message(reinterpret_cast<const char*>(&length), sizeof length);
    message += bytes;
    iovec data{const_cast<char*>(message.constData()), std::size_t(message.size())};
    Rights rights;
    msghdr header = Header(&data, &rights);
    cmsghdr* descriptor = CMSG_FIRSTHDR(&header);
    descriptor->cmsg_level = SOL_SOCKET;
    descriptor->cmsg_type = SCM_RIGHTS;
    descriptor->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(descriptor), &fd, sizeof fd);
    // A partial send counts as a failure, since the whole message must leave in one call.
    return ::sendmsg(socket, &header, MSG_NOSIGNAL) == message.size();
}

std::optional<Request> ReceiveRequest(int socket, int* fd) {
    quint32 length = 0;
    iovec data{&length, sizeof length};
    Rights rights;
    msghdr header = Header(&data, &rights);
    ssize_t n;
    do {
        // MSG_WAITALL waits for all four length bytes; the descriptor comes with them, and
        // MSG_CMSG_CLOEXEC marks it close-on-exec as it arrives.
        n = ::recvmsg(socket, &header, MSG_CMSG_CLOEXEC | MSG_WAITALL);
    } while (n < 0 && errno == EINTR);
    const cmsghdr* descriptor = n > 0 ? CMSG_FIRSTHDR(&header) : nullptr;
    if (!descriptor || descriptor->cmsg_level != SOL_SOCKET ||
        descriptor->cmsg_type != SCM_RIGHTS || descriptor->cmsg_len != CMSG_LEN(sizeof(int)))
        return std::nullopt;
    // *fd is set before the length is checked, so a request refused below may still have handed
    // over a descriptor.
    std::memcpy(fd, CMSG_DATA(descriptor), sizeof(int));
    if (n != sizeof length || length > kMaxRequestBytes) return std::nullopt;
    QByteArray bytes(qsizetype(length), Qt::Uninitialized);
    // The body is read in a loop past interruptions, and an early end of the stream refuses the
    // request.
    for (qsizetype at = 0; at < bytes.size();) {
        const ssize_t got = ::read(socket, bytes.data() + at, std::size_t(bytes.size() - at));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return std::nullopt;
        at += got;
    }
    return DecodeRequest(bytes);
}

QByteArray EncodeAnswer(const Answer& answer) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << kAnswerMagic;
    if (!answer.picture) {
        // At most 1000 characters, stored as UTF-16 with a length (about 2004 bytes), keep a
        // refusal within the 4096 bytes kMaxAnswerBytes allows beyond the pixels.
        out << quint8(0) << answer.reason.left(1000);
        return bytes;
    }
    const picture::ImportedPicture& p = *answer.picture;
    QImage image = p.icon ? p.image : picture::CanvasImage(p);
    // Any other format becomes ARGB32, so every row sent is exactly width times four bytes.
    if (!IsSentFormat(image.format())) image = image.convertToFormat(QImage::Format_ARGB32);
    out << quint8(1) << quint8(p.icon) << qint32(p.size.width()) << qint32(p.size.height())
        << qint32(image.width()) << qint32(image.height()) << qint32(image.format());
    for (int y = 0; y < image.height(); ++y)
        out.writeRawData(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 4);
    return bytes;
}

Answer DecodeAnswer(const QByteArray& bytes) {
    // Checked before parsing: 256*256*4 + 4096 = 266240 bytes is the most an answer may take.
    if (bytes.size() > kMaxAnswerBytes) return Refused(QStringLiteral("an answer too large"));
    QDataStream in(bytes);
    quint32 magic = 0;
    quint8 decoded = 0;
    in >> magic >> decoded;
    if (in.status() != QDataStream::Ok || magic != kAnswerMagic)
        return Refused(QStringLiteral("no answer from the decoder"));
    if (!decoded) {
        QString reason;
        in >> reason;
        if (in.status() != QDataStream::Ok || reason.isEmpty())
            reason = QStringLiteral("refused by the decoder");
        return Refused(reason);
    }
    quint8 icon = 0;
    qint32 width = 0, height = 0, imageWidth = 0, imageHeight = 0, format = 0;
    in >> icon >> width >> height >> imageWidth >> imageHeight >> format;
    // An icon is 1 to 256 pixels a side and reports its own image size; any other picture must
    // arrive as a kIconSide square with a positive original size.
    const bool sized = icon ? imageWidth >= 1 && imageWidth <= kMaxIconSide && imageHeight >= 1 &&
                                  imageHeight <= kMaxIconSide && width == imageWidth &&
                                  height == imageHeight
                            : imageWidth == picture::kIconSide &&
                                  imageHeight == picture::kIconSide && width > 0 && height > 0;
    if (in.status() != QDataStream::Ok || icon > 1 || !sized || !IsSentFormat(format))
        return Refused(QStringLiteral("a malformed answer from the decoder"));
    QImage image(imageWidth, imageHeight, QImage::Format(format));
    for (int y = 0; y < imageHeight; ++y) {
        if (in.readRawData(reinterpret_cast<char*>(image.scanLine(y)), imageWidth * 4) !=
            imageWidth * 4)
            return Refused(QStringLiteral("a cut-off answer from the decoder"));
    }
    // Bytes left after the last row make the answer malformed.
    if (!in.atEnd()) return Refused(QStringLiteral("a malformed answer from the decoder"));
    picture::ImportedPicture p;
    p.icon = icon;
    p.image = image;
    p.size = QSize(width, height);
    p.fitted = !icon;
    return {p, {}};
}

}  // namespace decoder
