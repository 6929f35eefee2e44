/*
 * Turns the end of the session into calls on the window from its event loop. A signal handler
 * writes one byte to a non-blocking pipe, and a socket notifier on the read end drains it and runs
 * EndSession. The session manager's save request runs CommitData, which can cancel the logout.
 */
#include "sessionend.h"

#include <fcntl.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdio>

#include "mainwindow.h"

#ifndef QT_NO_SESSIONMANAGER
#include <QSessionManager>
#endif

namespace app {

namespace {

int signalPipe[2] = {-1, -1};

// Only what is safe in a signal handler: one write, errno kept for the code it interrupted.
void OnSignal(int number) {
    const int saved = errno;
    const char byte = char(number);
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

void EndWithTheSession(FrmMain& w) {
    // The pipe is made only once; if pipe2 fails, no signal is caught, but the session manager is
    // still connected below.
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("tsubu: no pipe for the end of the session");
    } else {
        auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &w);
        QObject::connect(notifier, &QSocketNotifier::activated, &w, [&w] {
            char bytes[16];
            // Draining until the pipe is empty turns signals that arrive together into one
            // EndSession call.
            while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
            }
            w.EndSession();
        });
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        // Calls the signal interrupts resume instead of failing with EINTR.
        action.sa_flags = SA_RESTART;
        for (const int number : kSessionEndSignals) sigaction(number, &action, nullptr);
    }
#ifndef QT_NO_SESSIONMANAGER
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, &w, [&w](QSessionManager& m) {
        // allowsInteraction() asks the session manager and waits for its answer.
        const bool mayAsk = m.allowsInteraction();
        const bool goOn = w.CommitData(mayAsk);
        if (mayAsk) {
            if (!goOn) m.cancel();
            m.release();
        }
    });
#endif
}

}  // namespace app
