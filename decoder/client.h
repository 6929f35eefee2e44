#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

#include "decoder/protocol.h"

// The editor's side of its decoder processes. Every picture that comes in is decoded in a process
// of its own, confined before it reads a byte (decoder/confine.h), which is handed an open
// descriptor, never a path, and answers with what the canvas needs. One process decodes one
// picture and ends; a spare one is started ahead of need, so that a picture never waits for a
// process to start.
namespace decoder {

// The decoder program. Beside the editor in a build folder; where the install put it from the
// editor's program folder otherwise. Tests name the one they built.
QString Program();
void SetProgram(const QString& path);

// One picture being decoded. Destroying it ends a decoder that has not answered.
class Job {
  public:
    Job(pid_t pid, int socket);
    ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // Readable when some of the answer has come, or the decoder ended.
    int Socket() const { return socket_; }
    // Reads what has come without waiting; true once the decoder has answered or ended.
    bool ReadAvailable();
    // Waits up to `ms` milliseconds (-1: without end) for the answer; true once it is whole.
    bool Wait(int ms);
    bool Finished() const { return finished_; }
    // Ends the decoder at once.
    void Cancel();
    // The answer, once Finished: a picture, or why not (a decoder that ended without answering,
    // killed at a bound of its confinement among them, is a refusal that says how it ended).
    Answer Result();

  private:
    void Reap();

    pid_t pid_;
    int socket_;
    QByteArray answer_;
    bool finished_ = false;
    bool overflow_ = false;
    int status_ = 0;  // waitpid's, once reaped
    bool reaped_ = false;
};

// Starts decoding: a file already open for reading, as the row `kind` of picture::PictureKinds()
// (Request::kAnyKind: told by its content), or bytes held in memory (handed over in a memory
// file). The spare decoder takes it when there is one. Nothing when no decoder could be started,
// with the reason.
std::unique_ptr<Job> DecodeFile(int fd, qint32 kind, QString* error = nullptr);
std::unique_ptr<Job> DecodeData(const QByteArray& bytes, QString* error = nullptr);
// Any request, as the tests of the confinement make them.
std::unique_ptr<Job> Start(const Request& request, int fd, QString* error = nullptr);
// The same without the spare: a decoder started for this one file, loading only what its kind
// needs (a picture named on the command line, decoded while the window is built).
std::unique_ptr<Job> DecodeFileNow(int fd, qint32 kind, QString* error = nullptr);

// Starts the spare decoder when there is none, so that the next picture does not wait for it.
void StartSpare();
// Ends the spare decoder (the editor is ending).
void EndSpare();

// Waits for the job without end and gives its answer: what commands use where nobody watches.
Answer WaitFor(Job& job);

}  // namespace decoder
