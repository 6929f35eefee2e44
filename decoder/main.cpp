// The decoder process: started by the editor with its socket as descriptor 3, it loads what
// decoding needs, confines itself, then reads one request with the picture's descriptor beside
// it, answers, and ends.
#include <sys/prctl.h>
#include <unistd.h>

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <csignal>
#include <memory>

#include "decoder/confine.h"
#include "decoder/protocol.h"
#include "decoder/work.h"

namespace {

constexpr int kSocket = 3;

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
    const std::optional<decoder::Request> request = decoder::ReceiveRequest(kSocket, &fd);
    if (!request) ::_exit(3);
    Answer(confined ? decoder::Work(fd, *request) : decoder::Answer{std::nullopt, error});
    // Without the exit handlers: nothing of this process needs tidying, and a sanitizer's leak
    // check would start a process, which the filter forbids.
    ::_exit(0);
}
