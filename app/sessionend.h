#pragma once

#include <csignal>
#include <initializer_list>

namespace app {

class FrmMain;

// The signals that end the editor as a close does, without its question: the end of the session
// (SIGTERM, SIGHUP when the terminal or the session goes) and Ctrl+C (SIGINT).
inline constexpr std::initializer_list<int> kSessionEndSignals = {SIGTERM, SIGHUP, SIGINT};

// Ends w with the session: each of kSessionEndSignals runs w.EndSession() from the event loop
// (the handler only writes a byte to a pipe that a socket notifier reads), and the session
// manager's request to save before logging out runs w.CommitData(). Call once, after the window
// exists; the handlers stay for the life of the process.
void EndWithTheSession(FrmMain& w);

}  // namespace app
