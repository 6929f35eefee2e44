/*
 * Does the decoder's one job for a request. A trial request goes to Try, which attempts the
 * forbidden action it names: success comes back as Escaped's 1x1 red picture with what it managed
 * as the reason, failure as a refusal carrying the text of errno. A request of any kind reads at
 * most kMaxPictureFileSize bytes through the descriptor and decodes them by their content; a
 * request of one kind decodes straight from the descriptor with that row of PictureKinds().
 */
#include "decoder/work.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "picture/import.h"
#include "picture/kinds.h"
#include "picture/wholefile.h"

namespace decoder {

namespace {

Answer Refused(const QString& reason) {
    return {std::nullopt, reason};
}

// What a trial gives when the confinement let it through: a picture, which no trial should.
Answer Escaped(const char* what) {
    picture::ImportedPicture p;
    p.image = QImage(1, 1, QImage::Format_RGB32);
    p.image.fill(Qt::red);
    p.size = p.image.size();
    return {p, QString::fromLatin1(what)};
}

Answer Try(const Request& request) {
    switch (request.trial) {
        case Trial::OpenFile: {
            const int fd = ::open(request.trialPath.constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) return Refused(QStringLiteral("open: %1").arg(std::strerror(errno)));
            ::close(fd);
            return Escaped("opened a file");
        }
        case Trial::Connect: {
            const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (s < 0) return Refused(QStringLiteral("socket: %1").arg(std::strerror(errno)));
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(80);
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const int r = ::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            ::close(s);
            // A refused connection still means the socket reached the loopback stack, so only
            // other errors count as held back.
            if (r != 0 && errno != ECONNREFUSED)
                return Refused(QStringLiteral("connect: %1").arg(std::strerror(errno)));
            return Escaped("reached the network");
        }
        case Trial::Fork: {
            const pid_t child = ::fork();
            if (child < 0) return Refused(QStringLiteral("fork: %1").arg(std::strerror(errno)));
            // The child ends at once and the parent reaps it.
            if (child == 0) ::_exit(0);
            ::waitpid(child, nullptr, 0);
            return Escaped("started a process");
        }
        case Trial::Allocate: {
            // Touched page by page, so that memory counts whether or not it is overcommitted.
            const std::size_t size = std::size_t(picture::kMemoryBudget) * 2;
            auto* bytes = static_cast<unsigned char*>(std::malloc(size));
            if (!bytes) return Refused(QStringLiteral("out of memory"));
            // One write per 4096 bytes, and the last page read back, show whether the whole block
            // was really held.
            for (std::size_t i = 0; i < size; i += 4096) bytes[i] = 1;
            const bool touched = bytes[size - 4096] == 1;
            std::free(bytes);
            return touched ? Escaped("took more memory than allowed") : Refused({});
        }
        case Trial::None:
            break;
    }
    return Refused(QStringLiteral("no trial"));
}

}  // namespace

Answer Work(int fd, const Request& request) {
    if (request.trial != Trial::None) return Try(request);
    QString error;
    std::optional<picture::ImportedPicture> p;
    if (request.kind == Request::kAnyKind) {
        QFile file;
        // DontCloseHandle leaves fd open when the QFile closes.
        if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            return Refused(file.errorString());
        const std::optional<QByteArray> bytes =
            picture::ReadWholeFile(file, file.size(), picture::kMaxPictureFileSize, &error);
        if (!bytes) return Refused(error);
        p = picture::DecodePictureData(*bytes, &error);
    } else {
        const auto kinds = picture::PictureKinds();
        // A kind outside PictureKinds() is refused before it indexes the list.
        if (request.kind < 0 || request.kind >= qint32(kinds.size()))
            return Refused(QStringLiteral("no such kind of picture"));
        p = picture::DecodePictureDescriptor(kinds[std::size_t(request.kind)], fd, &error);
    }
    // A decode that failed without saying why is reported as not a picture.
    if (!p) return Refused(error.isEmpty() ? QStringLiteral("not a picture") : error);
    return {p, {}};
}

}  // namespace decoder
