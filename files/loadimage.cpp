/*
 * Turns a file named by folder and name into a picture on the editor's canvas. The name is first
 * mapped to a row of picture::PictureKinds(), and an empty name or an unknown kind is refused
 * before the file is touched. DecodeImageFile decodes in this process. OpenPictureFile and
 * StartDecodeImageFile hand an opened regular-file descriptor and the row's index to a decoder
 * process. LoadImageFile decodes first and places afterwards, so a failed decode leaves the canvas
 * unchanged.
 */
#include "files/loadimage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

#include "editor/editview.h"
#include "files/location.h"
#include "picture/kinds.h"
#include "picture/reduce.h"
#include "picture/refuse.h"

namespace files {

// Icons are placed at the canvas's top-left at their own size, so the two sides must be equal.
static_assert(editor::kCanvasSize == picture::kIconSide,
              "pictures are fitted onto the canvas and icons written at its size");

QString LoadFailureText(const QString& TgtFile) {
    return TgtFile + QStringLiteral(" ロードできません。");
}

std::optional<picture::ImportedPicture> DecodeImageFile(const QString& TgtPath,
                                                        const QString& TgtFile, QString* error,
                                                        qint64 pixelBudget) {
    if (TgtFile.isEmpty()) {
        return picture::Refuse(error, QStringLiteral("no file name"));
    }
    const picture::PictureKind* kind = picture::FindPictureKind(TgtFile);
    if (!kind) {
        return picture::Refuse(error, QStringLiteral("not a kind of picture that can be loaded"));
    }
    return picture::DecodePictureFile(*kind, JoinPath(TgtPath, TgtFile), error, pixelBudget);
}

PictureFileHandle::~PictureFileHandle() {
    if (fd >= 0) ::close(fd);
}

PictureFileHandle OpenPictureFile(const QString& TgtPath, const QString& TgtFile,
                                  QString* error) {
    PictureFileHandle file;
    if (TgtFile.isEmpty()) {
        picture::Refuse(error, QStringLiteral("no file name"));
        return file;
    }
    const picture::PictureKind* kind = picture::FindPictureKind(TgtFile);
    if (!kind) {
        picture::Refuse(error, QStringLiteral("not a kind of picture that can be loaded"));
        return file;
    }
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the type check below then
    // refuses it.
    const int fd = ::open(NativePath(JoinPath(TgtPath, TgtFile)).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        picture::Refuse(error, QString::fromLocal8Bit(std::strerror(errno)));
        return file;
    }
    struct stat status;
    // The descriptor is not yet stored in the handle, so the handle's destructor would not close
    // it; it is closed here by hand.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        picture::Refuse(error, QStringLiteral("not a regular file"));
        return file;
    }
    file.fd = fd;
    // The row's position in the table: a pointer to its third row gives 2. This holds only when
    // FindPictureKind returns a pointer into the span that PictureKinds() returns.
    file.kind = qint32(kind - picture::PictureKinds().data());
    return file;
}

std::unique_ptr<decoder::Job> StartDecodeImageFile(const QString& TgtPath, const QString& TgtFile,
                                                   QString* error) {
    const PictureFileHandle file = OpenPictureFile(TgtPath, TgtFile, error);
    if (file.fd < 0) return nullptr;
    // The handle is const and is destroyed when this function returns, closing its descriptor
    // after DecodeFile has been called with it.
    return decoder::DecodeFile(file.fd, file.kind, error);
}

void PlaceImage(editor::IcoEditor& ed, const picture::ImportedPicture& picture) {
    editor::Surface& canvas = ed.picTarget;
    if (picture.icon) {
        canvas.SetBackColor(ed.TransColor);
        canvas.SetPicture(picture.image);
    } else {
        // One resampling step from the picture (or the JPEG decoded smaller) into the canvas;
        // the result is the canvas's size, transparent where the picture does not lie, and is
        // painted unscaled.
        const QImage fitted = picture::CanvasImage(picture);
        // The source and destination rectangles are both the whole fitted image at 0,0, so the
        // painter does no scaling of its own.
        canvas.PaintPicture(fitted, 0, 0, fitted.width(), fitted.height(), 0, 0, fitted.width(),
                            fitted.height(), editor::Surface::Resampling::Smooth);
    }
    editor::RedrawEdit(ed);
    canvas.Refresh();
}

bool LoadImageFile(editor::IcoEditor& ed, const QString& TgtPath, const QString& TgtFile,
                   QString* error) {
    const std::optional<picture::ImportedPicture> picture =
        DecodeImageFile(TgtPath, TgtFile, error);
    if (!picture) return false;
    PlaceImage(ed, *picture);
    return true;
}

}  // namespace files
