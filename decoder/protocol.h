#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QtGlobal>
#include <optional>

#include "picture/picture.h"

// What the editor and its decoder process say to each other. The editor sends one request with
// an open descriptor beside it (a picture file, or a memory file holding pasted bytes); the
// decoder answers with what the canvas needs and ends. Both sides check every message they read,
// and the editor trusts nothing the decoder says beyond the few sizes an answer may have.
namespace decoder {

// Requests that make the decoder try what its confinement forbids, to prove that it does. They
// only try: a decoder that managed one would answer with a picture, which the tests refuse.
enum class Trial : qint32 {
    None = 0,
    OpenFile,  // open a file of the user's by its path
    Connect,   // open a network connection
    Fork,      // start another process
    Allocate,  // take more memory than an import may hold
};

struct Request {
    // The row of picture::PictureKinds() the file is read as; kAnyKind for data whose kind is
    // told by its content (a pasted or dropped picture).
    qint32 kind = kAnyKind;
    Trial trial = Trial::None;
    // With the file's path, for OpenFile.
    QByteArray trialPath;

    static constexpr qint32 kAnyKind = -1;
};

QByteArray EncodeRequest(const Request& request);
std::optional<Request> DecodeRequest(const QByteArray& bytes);

// A request on a stream socket: its length, with the descriptor beside it (SCM_RIGHTS), then the
// request. Sending never raises SIGPIPE (a decoder that ended must not end the editor).
bool SendRequest(int socket, const Request& request, int fd);
// The request, and the descriptor that came with it (close-on-exec) in *fd; nothing for anything
// else, a request over 64 KiB among it.
std::optional<Request> ReceiveRequest(int socket, int* fd);

// What comes back: the picture as the canvas places it (files::PlaceImage), or why not.
struct Answer {
    std::optional<picture::ImportedPicture> picture;
    QString reason;  // short English reason when there is no picture
};

// The largest answer there is: an icon of 256x256 in 32-bit colour, and its header.
constexpr qint64 kMaxAnswerBytes = 256 * 256 * 4 + 4096;

// A decoded picture is sent as the canvas takes it: an icon at its own size, any other picture
// already fitted onto the canvas (picture::CanvasImage) with the size it had.
QByteArray EncodeAnswer(const Answer& answer);
// An answer as the editor reads it; anything but a well-formed one of the sizes an answer may
// have is a refusal.
Answer DecodeAnswer(const QByteArray& bytes);

}  // namespace decoder
