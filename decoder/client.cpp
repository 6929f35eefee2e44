/*
 * Starts decoder processes with posix_spawn, handing each one end of a UNIX socket pair as its
 * descriptor 3 and passing the program path, a mode and this process's pid as arguments. Start and
 * DecodeFile take the spare process kept in a function-local static while it is still alive, or
 * spawn a new one; Begin sends the request with the descriptor, and from then on the Job owns the
 * pid and the socket. A Job reads the answer without blocking into a buffer capped at
 * kMaxAnswerBytes, and reaps the child at end of file or on Cancel. Result turns a death by signal
 * into a reason and otherwise decodes the bytes, and DecodeData puts in-memory bytes into a memory
 * file so that the decoder is still handed a descriptor.
 */
#include "decoder/client.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <cstring>

// Passed to posix_spawn so that the decoder starts with this process's environment.
extern char** environ;

namespace decoder {

namespace {

// The descriptor the decoder finds its socket at.
constexpr int kDecoderSocket = 3;

// Empty until SetProgram is called; until then Program looks beside the executable.
QString& ProgramSetting() {
    static QString program;
    return program;
}

QString Errno(const char* what) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// A decoder process, started and waiting for its request on the socket.
struct Process {
    pid_t pid = -1;
    int socket = -1;
};

// Starts the decoder program with one end of a socket pair as its descriptor 3, every signal
// at its default and none blocked. `mode` is a kind's row number, or "any".
std::optional<Process> Spawn(const QByteArray& mode, QString* error) {
    // pair[0] stays here and pair[1] becomes the child's descriptor 3; the dup2 copy has
    // close-on-exec cleared, so only that copy reaches the decoder.
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        if (error) *error = Errno("socketpair");
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pair[1], kDecoderSocket);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    // Resets every signal to its default in the child, so that a signal the editor ignores is not
    // inherited as ignored across exec.
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    const QByteArray program = QFile::encodeName(Program());
    const QByteArray parent = QByteArray::number(qint64(::getpid()));
    char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(mode.constData()),
                    const_cast<char*>(parent.constData()), nullptr};
    pid_t pid = -1;
    // posix_spawn returns its error number rather than setting errno, which is why errno is set
    // from it before Errno reads it.
    const int failed = ::posix_spawn(&pid, program.constData(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pair[1]);
    if (failed != 0) {
        ::close(pair[0]);
        errno = failed;
        if (error) *error = Errno("cannot start the decoder");
        return std::nullopt;
    }
    return Process{pid, pair[0]};
}

void Kill(Process& p) {
    if (p.pid > 0) {
        ::kill(p.pid, SIGKILL);
        ::waitpid(p.pid, nullptr, 0);
    }
    if (p.socket >= 0) ::close(p.socket);
    // With pid -1 and socket -1 left behind, a second Kill does nothing.
    p = Process{};
}

Process& Spare() {
    static Process spare;
    return spare;
}

// The spare decoder, when it is still waiting; a started one otherwise.
std::optional<Process> TakeDecoder(QString* error) {
    // The spare is cleared before it is used, so the same process is never given a second request.
    Process p = Spare();
    Spare() = Process{};
    // WNOHANG gives 0 only for a child that is still running; a spare that has died is reaped by
    // this call and replaced.
    if (p.pid > 0 && ::waitpid(p.pid, nullptr, WNOHANG) == 0) return p;
    if (p.socket >= 0) ::close(p.socket);
    return Spawn("any", error);
}

std::unique_ptr<Job> Begin(Process p, const Request& request, int fd, QString* error) {
    if (!SendRequest(p.socket, request, fd)) {
        if (error) *error = Errno("cannot reach the decoder");
        // No Job exists yet to own the process, so it is killed and reaped here.
        Kill(p);
        return nullptr;
    }
    return std::make_unique<Job>(p.pid, p.socket);
}

}  // namespace

QString Program() {
    if (!ProgramSetting().isEmpty()) return ProgramSetting();
    const QString folder = QCoreApplication::applicationDirPath();
    const QString beside = folder + QStringLiteral("/tsubu-decode");
    if (QFileInfo(beside).isExecutable()) return beside;
    return QFileInfo(folder + QStringLiteral("/" TSUBU_DECODER_FROM_BINDIR)).absoluteFilePath();
}

void SetProgram(const QString& path) {
    ProgramSetting() = path;
}

// O_NONBLOCK lets ReadAvailable stop at EAGAIN instead of blocking.
Job::Job(pid_t pid, int socket) : pid_(pid), socket_(socket) {
    ::fcntl(socket_, F_SETFL, ::fcntl(socket_, F_GETFL) | O_NONBLOCK);
}

Job::~Job() {
    Cancel();
    ::close(socket_);
}

bool Job::ReadAvailable() {
    while (!finished_) {
        char chunk[65536];
        const ssize_t n = ::read(socket_, chunk, sizeof chunk);
        if (n > 0) {
            // Reading stops at the cap instead of growing without bound; the decoder is killed and
            // Result reports the answer as too large.
            if (answer_.size() + n > kMaxAnswerBytes) {
                overflow_ = true;
                Cancel();
                return true;
            }
            answer_.append(chunk, n);
        } else if (n == 0) {
            finished_ = true;
            Reap();
        } else if (errno == EINTR) {
            continue;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return false;
        } else {
            // Any other read error kills the decoder and ends the job.
            Cancel();
        }
    }
    return true;
}

bool Job::Wait(int ms) {
    if (ReadAvailable()) return true;
    pollfd readable{socket_, POLLIN, 0};
    // poll only waits; the second ReadAvailable does the reading, so a timeout or EINTR just leads
    // to one more non-blocking read.
    const int r = ::poll(&readable, 1, ms);
    if (r < 0 && errno != EINTR) Cancel();
    return ReadAvailable();
}

void Job::Cancel() {
    if (!reaped_) ::kill(pid_, SIGKILL);
    finished_ = true;
    Reap();
}

void Job::Reap() {
    if (reaped_) return;
    // status_ keeps how the child ended, which Result reads.
    while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
}

Answer Job::Result() {
    if (overflow_) return {std::nullopt, QStringLiteral("an answer too large")};
    if (reaped_ && WIFSIGNALED(status_)) {
        const int signal = WTERMSIG(status_);
        // SIGXCPU comes from the CPU soft limit and SIGKILL from its hard limit, both set in
        // Confine; SIGSYS comes from the seccomp filter.
        const char* why = signal == SIGXCPU || signal == SIGKILL ? "its time or memory bound"
                          : signal == SIGSYS                     ? "a call it may not make"
                                                                 : nullptr;
        return {std::nullopt,
                why ? QStringLiteral("the decoder was stopped at %1").arg(QLatin1String(why))
                    : QStringLiteral("the decoder ended by signal %1").arg(signal)};
    }
    return DecodeAnswer(answer_);
}

std::unique_ptr<Job> Start(const Request& request, int fd, QString* error) {
    std::optional<Process> p = TakeDecoder(error);
    if (!p) return nullptr;
    return Begin(*p, request, fd, error);
}

std::unique_ptr<Job> DecodeFile(int fd, qint32 kind, QString* error) {
    Request request;
    request.kind = kind;
    return Start(request, fd, error);
}

std::unique_ptr<Job> DecodeFileNow(int fd, qint32 kind, QString* error) {
    std::optional<Process> p = Spawn(QByteArray::number(kind), error);
    if (!p) return nullptr;
    Request request;
    request.kind = kind;
    return Begin(*p, request, fd, error);
}

std::unique_ptr<Job> DecodeData(const QByteArray& bytes, QString* error) {
    // MFD_CLOEXEC keeps the memory file out of processes spawned later; the decoder receives it
    // only through the request.
    const int fd = ::memfd_create("picture", MFD_CLOEXEC);
    if (fd < 0) {
        if (error) *error = Errno("memfd_create");
        return nullptr;
    }
    qint64 written = 0;
    // The loop handles short writes, and a write that returns 0 counts as a failure so that it
    // cannot loop forever.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, std::size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (error) *error = Errno("cannot hand over the picture");
            ::close(fd);
            return nullptr;
        }
        written += n;
    }
    ::lseek(fd, 0, SEEK_SET);
    std::unique_ptr<Job> job = DecodeFile(fd, Request::kAnyKind, error);
    ::close(fd);
    return job;
}

void StartSpare() {
    Process& spare = Spare();
    // A spare that is still alive is kept; a dead one has just been reaped and its socket is
    // closed below.
    if (spare.pid > 0 && ::waitpid(spare.pid, nullptr, WNOHANG) == 0) return;
    if (spare.socket >= 0) ::close(spare.socket);
    // If the spawn fails, the spare stays empty and TakeDecoder spawns a decoder when one is
    // needed.
    spare = Spawn("any", nullptr).value_or(Process{});
}

void EndSpare() {
    Kill(Spare());
}

Answer WaitFor(Job& job) {
    // A wait of -1 passes no timeout to poll, so this returns only once the job has finished.
    job.Wait(-1);
    return job.Result();
}

}  // namespace decoder
