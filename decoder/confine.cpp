#include "decoder/confine.h"

#include <linux/landlock.h>
#include <malloc.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QMimeDatabase>

#include "picture/import.h"
#include "picture/kinds.h"

namespace decoder {

namespace {

#ifndef TSUBU_SANITIZE
// Room beside the import's budget for what decoding needs besides its buffers: thread stacks,
// the allocator's own memory, a conversion's small copies.
constexpr qint64 kMemorySlack = qint64(128) << 20;

// The process's address space now, in bytes.
qint64 AddressSpace() {
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    return status.readLine().split(' ').value(0).toLongLong() * ::sysconf(_SC_PAGESIZE);
}
#endif

// The Landlock ruleset's attributes as the newest kernels take them; older ones read only the
// part their version knows (the size passed says how much).
struct RulesetAttr {
    __u64 handled_access_fs;
    __u64 handled_access_net;
    __u64 scoped;
};

// No file system access at all, no TCP, no signals to other processes and no abstract sockets,
// as far as the kernel's Landlock version reaches. A kernel without Landlock leaves this to the
// system call filter.
void ForbidFileSystem() {
    const long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0,
                               LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1) return;
    RulesetAttr attr{};
    attr.handled_access_fs = (1ULL << 13) - 1;  // version 1: from executing to making links
    if (abi >= 2) attr.handled_access_fs |= 1ULL << 13;  // refer
    if (abi >= 3) attr.handled_access_fs |= 1ULL << 14;  // truncate
    if (abi >= 5) attr.handled_access_fs |= 1ULL << 15;  // ioctl on devices
    std::size_t size = sizeof attr.handled_access_fs;
    if (abi >= 4) {
        attr.handled_access_net = 3;  // binding and connecting TCP ports
        size = offsetof(RulesetAttr, scoped);
    }
    if (abi >= 6) {
        attr.scoped = 3;  // abstract UNIX sockets and signals outside the process
        size = sizeof attr;
    }
    const long ruleset = ::syscall(SYS_landlock_create_ruleset, &attr, size, 0);
    if (ruleset < 0) return;
    ::syscall(SYS_landlock_restrict_self, ruleset, 0);
    ::close(int(ruleset));
}

bool Filter(QString* error) {
    scmp_filter_ctx filter = ::seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (!filter) {
        if (error) *error = QStringLiteral("seccomp_init failed");
        return false;
    }
    int failed = 0;
    auto rule = [&](std::uint32_t action, int call, unsigned count = 0,
                    scmp_arg_cmp argument = {}) {
        const int r = count ? ::seccomp_rule_add(filter, action, call, 1, argument)
                            : ::seccomp_rule_add(filter, action, call, 0);
        // A call this architecture does not have needs no rule.
        if (r != 0 && r != -EDOM && r != -EINVAL) failed = r;
    };
    // What decoding does: memory, threads and their locks, time, signals to itself, and reading
    // and writing the descriptors it was handed.
    for (int call : {SCMP_SYS(read), SCMP_SYS(readv), SCMP_SYS(pread64), SCMP_SYS(preadv),
                     SCMP_SYS(write), SCMP_SYS(writev), SCMP_SYS(lseek), SCMP_SYS(close),
                     SCMP_SYS(fstat), SCMP_SYS(newfstatat), SCMP_SYS(statx), SCMP_SYS(fcntl),
                     SCMP_SYS(poll), SCMP_SYS(ppoll), SCMP_SYS(recvmsg), SCMP_SYS(sendmsg),
                     SCMP_SYS(shutdown), SCMP_SYS(mmap), SCMP_SYS(munmap), SCMP_SYS(mremap),
                     SCMP_SYS(mprotect), SCMP_SYS(madvise), SCMP_SYS(brk), SCMP_SYS(futex),
                     SCMP_SYS(set_robust_list), SCMP_SYS(get_robust_list), SCMP_SYS(rseq),
                     SCMP_SYS(sched_yield), SCMP_SYS(sched_getaffinity), SCMP_SYS(membarrier),
                     SCMP_SYS(eventfd2), SCMP_SYS(exit), SCMP_SYS(exit_group),
                     SCMP_SYS(rt_sigreturn), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigaction),
                     SCMP_SYS(sigaltstack), SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres),
                     SCMP_SYS(gettimeofday), SCMP_SYS(clock_nanosleep), SCMP_SYS(nanosleep),
                     SCMP_SYS(getpid), SCMP_SYS(gettid), SCMP_SYS(getppid), SCMP_SYS(getuid),
                     SCMP_SYS(geteuid), SCMP_SYS(getgid), SCMP_SYS(getegid),
                     SCMP_SYS(getrandom), SCMP_SYS(getrlimit), SCMP_SYS(uname)})
        rule(SCMP_ACT_ALLOW, call);
#ifdef TSUBU_SANITIZE
    // The sanitizers check that memory may be read by writing it into a pipe.
    for (int call : {SCMP_SYS(pipe), SCMP_SYS(pipe2)}) rule(SCMP_ACT_ALLOW, call);
#endif
    // Threads, but no other process.
    rule(SCMP_ACT_ALLOW, SCMP_SYS(clone), 1, SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD));
    rule(SCMP_ACT_KILL_PROCESS, SCMP_SYS(clone), 1, SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0));
    rule(SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3));  // whose flags no filter can read: clone then
    // Naming a thread; reading, never setting, a limit; a signal to itself only (abort).
    rule(SCMP_ACT_ALLOW, SCMP_SYS(prctl), 1, SCMP_A0(SCMP_CMP_EQ, PR_SET_NAME));
    rule(SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 1, SCMP_A2(SCMP_CMP_EQ, 0));
    rule(SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 1, SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(::getpid())));
    // A file a decoder would open lazily (a plugin, a font) is simply missing.
    for (int call : {SCMP_SYS(open), SCMP_SYS(openat), SCMP_SYS(creat)})
        rule(SCMP_ACT_ERRNO(EACCES), call);
    rule(SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(openat2));
    // What no picture has any business doing ends the decoder.
    for (int call : {SCMP_SYS(execve), SCMP_SYS(execveat), SCMP_SYS(fork), SCMP_SYS(vfork),
                     SCMP_SYS(socket), SCMP_SYS(socketpair), SCMP_SYS(connect), SCMP_SYS(bind),
                     SCMP_SYS(ptrace), SCMP_SYS(process_vm_readv), SCMP_SYS(process_vm_writev),
                     SCMP_SYS(kill)})
        rule(SCMP_ACT_KILL_PROCESS, call);
    if (failed == 0) failed = ::seccomp_load(filter);
    ::seccomp_release(filter);
    if (failed != 0) {
        if (error) *error = QStringLiteral("the system call filter failed (%1)").arg(failed);
        return false;
    }
    return true;
}

void Limit(int resource, rlim_t soft, rlim_t hard) {
    const rlimit limit{soft, hard};
    ::setrlimit(resource, &limit);
}

}  // namespace

void LoadDecoders(int kind) {
    QList<QByteArray> formats;
    const auto kinds = picture::PictureKinds();
    if (kind >= 0 && kind < int(kinds.size())) {
        formats << QByteArray(kinds[std::size_t(kind)].extension);
    } else {
        formats = QImageReader::supportedImageFormats();
        QMimeDatabase().mimeTypeForData(QByteArray("\x89PNG\r\n\x1a\n", 8));
    }
    // A reader for each format loads its plugin, which stays loaded.
    for (const QByteArray& format : formats) {
        QByteArray nothing;
        QBuffer buffer(&nothing);
        buffer.open(QIODevice::ReadOnly);
        QImageReader(&buffer, format).canRead();
    }
}

bool Confine(QString* error) {
    // One heap for every thread: each further one would reserve 64 MiB of address space.
    ::mallopt(M_ARENA_MAX, 1);
#ifndef TSUBU_SANITIZE
    const rlim_t space = rlim_t(AddressSpace() + picture::kMemoryBudget + kMemorySlack);
    Limit(RLIMIT_AS, space, space);
#endif
    Limit(RLIMIT_CPU, kCpuSeconds, kCpuSeconds + 1);
    Limit(RLIMIT_CORE, 0, 0);
    Limit(RLIMIT_FSIZE, 0, 0);
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        if (error) *error = QStringLiteral("no_new_privs failed");
        return false;
    }
    ForbidFileSystem();
    return Filter(error);
}

}  // namespace decoder
