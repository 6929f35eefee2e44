// The decoder process: started by the editor with its socket as descriptor 3, it loads what
// decoding needs, confines itself, then reads one request with the picture's descriptor beside
// it, answers, and ends.
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <memory>
#include <csignal>
#include <cstring>

#include "decoder/confine.h"
#include "decoder/protocol.h"
#include "decoder/work.h"

namespace {

constexpr int kSocket = 3;
constexpr quint32 kMaxRequestBytes = 64 * 1024;

bool ReadFully(int fd, char* to, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::read(fd, to, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        to += n;
        size -= std::size_t(n);
    }
    return true;
}

bool WriteFully(int fd, const char* from, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, from, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        from += n;
        size -= std::size_t(n);
    }
    return true;
}

// The request's length and the descriptor beside it, then the request.
std::optional<decoder::Request> Receive(int* fd) {
    quint32 length = 0;
    iovec data{&length, sizeof length};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr header{};
    header.msg_iov = &data;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    ssize_t n;
    do {
        n = ::recvmsg(kSocket, &header, MSG_CMSG_CLOEXEC | MSG_WAITALL);
    } while (n < 0 && errno == EINTR);
    if (n != sizeof length || length > kMaxRequestBytes) return std::nullopt;
    const cmsghdr* rights = CMSG_FIRSTHDR(&header);
    if (!rights || rights->cmsg_level != SOL_SOCKET || rights->cmsg_type != SCM_RIGHTS ||
        rights->cmsg_len != CMSG_LEN(sizeof(int)))
        return std::nullopt;
    std::memcpy(fd, CMSG_DATA(rights), sizeof(int));
    QByteArray bytes(qsizetype(length), Qt::Uninitialized);
    if (!ReadFully(kSocket, bytes.data(), length)) return std::nullopt;
    return decoder::DecodeRequest(bytes);
}

void Answer(const decoder::Answer& answer) {
    const QByteArray bytes = decoder::EncodeAnswer(answer);
    WriteFully(kSocket, bytes.constData(), std::size_t(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    // Never outlives the editor, not even one that ended before this line.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc != 3 || QByteArray(argv[2]) != QByteArray::number(qint64(::getppid()))) ::_exit(2);
    // Every descriptor but the standard ones and the socket is closed: nothing the editor held
    // open reaches the decoder.
    ::close_range(kSocket + 1, ~0U, 0);
    const QByteArray mode(argv[1]);
    // A picture of any kind may be an SVG with text, whose fonts need the GUI's font database:
    // an offscreen one, with the default font loaded now, while files may still be read.
    std::unique_ptr<QGuiApplication> gui;
    if (mode == "any") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int guiArgc = 1;
        gui = std::make_unique<QGuiApplication>(guiArgc, argv);
        QImage sample(16, 16, QImage::Format_ARGB32_Premultiplied);
        QPainter(&sample).drawText(0, 12, QStringLiteral("Ag"));
    }
    decoder::LoadDecoders(mode == "any" ? -1 : mode.toInt());
    QString error;
    const bool confined = decoder::Confine(&error);
    int fd = -1;
    const std::optional<decoder::Request> request = Receive(&fd);
    if (!request) ::_exit(3);
    Answer(confined ? decoder::Work(fd, *request) : decoder::Answer{std::nullopt, error});
    // Without the exit handlers: nothing of this process needs tidying, and a sanitizer's leak
    // check would start a process, which the filter forbids.
    ::_exit(0);
}
