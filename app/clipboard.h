#pragma once

#include <QString>
#include <optional>

#include "files/document.h"

class QMimeData;

// Pictures exchanged with other programs: what the clipboard or a drop offers, and the canvas
// offered in return. The same on X11 and Wayland, where Qt's clipboard and drops speak each
// platform's protocol.
namespace app {

// The first file of a list of files (text/uri-list), when it is a local one; otherwise empty. Its
// name keeps the bytes the list gives it (files::PathFromFileUrl), whatever they are.
QString FirstLocalFile(const QMimeData* offered);

// Whether offered holds a picture as data rather than as a file: image data of any type, such
// as a screenshot copied or an image dragged from a web browser.
bool HasPictureData(const QMimeData* offered);

// The picture offered as data, decoded with the import's checks and budgets
// (picture::DecodePictureData): PNG first, then the other image types in the order offered.
// Qt's own image is taken only when no image type is offered, as from another Qt program in
// this process. Nothing when no type holds a picture that can be read.
std::optional<picture::ImportedPicture> PictureData(const QMimeData* offered);

// The canvas for the clipboard (files::CanvasPicture): as Qt's image and as PNG, which is what
// other programs ask for.
QMimeData* CanvasMimeData(const files::Document& doc);

}  // namespace app
