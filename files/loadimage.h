#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "decoder/client.h"
#include "editor/icoeditor.h"
#include "picture/import.h"

// Bringing the document's picture file into the canvas. Decoding and placing are separate
// steps, so that a file that cannot be read never touches the canvas.
namespace files {

// The notice for a refused or unreadable file: TgtFile followed by " ロードできません。".
QString LoadFailureText(const QString& TgtFile);

// Reads TgtPath + "/" + TgtFile in this process as the kind its name gives (picture::FindPictureKind) with
// picture::DecodePictureFile. An empty TgtFile and a name of any other kind give std::nullopt
// and, when asked, a short English reason, as every file the reader refuses does.
std::optional<picture::ImportedPicture> DecodeImageFile(const QString& TgtPath,
                                                        const QString& TgtFile,
                                                        QString* error = nullptr,
                                                        qint64 pixelBudget = picture::kPixelBudget);

// A picture file opened for reading, with the row of picture::PictureKinds() its name gives.
// Closed with it.
struct PictureFileHandle {
    int fd = -1;
    qint32 kind = -1;

    PictureFileHandle() = default;
    PictureFileHandle(PictureFileHandle&& o) noexcept : fd(o.fd), kind(o.kind) { o.fd = -1; }
    PictureFileHandle& operator=(PictureFileHandle&&) = delete;
    ~PictureFileHandle();
};

// Opens TgtPath + "/" + TgtFile without blocking, when its name is of a kind that can be loaded
// and it is a regular file: a FIFO or a device is refused before anything waits on it, and the
// decoder is only ever handed a file. fd -1, with a short English reason, otherwise.
PictureFileHandle OpenPictureFile(const QString& TgtPath, const QString& TgtFile,
                                  QString* error = nullptr);

// Opens the file (OpenPictureFile) and starts decoding it in a decoder process. Nothing, with a
// short English reason, when it cannot be opened or no decoder could start.
std::unique_ptr<decoder::Job> StartDecodeImageFile(const QString& TgtPath, const QString& TgtFile,
                                                   QString* error = nullptr);

// Puts a decoded picture on the canvas, then repaints the edit view and shows the canvas.
// A picture the decoder process fitted already (ImportedPicture::fitted) is painted as it is.
// An icon: the canvas's BackColor := TransColor and its background Picture := the icon, at the
// top-left at its own size, so a later Cls shows both again. A picture: its canvas image
// (picture::CanvasImage: fitted whole by the source-square rule in one resampling step) painted
// over the canvas; the bands outside the picture keep what the canvas had there. A picture fitted
// thinner than one pixel fills the one row or column in which its middle lies (16), so that it
// does not vanish.
void PlaceImage(editor::IcoEditor& ed, const picture::ImportedPicture& picture);

// DecodeImageFile, then PlaceImage on success. False, with nothing changed, on failure.
bool LoadImageFile(editor::IcoEditor& ed, const QString& TgtPath, const QString& TgtFile,
                   QString* error = nullptr);

}  // namespace files
