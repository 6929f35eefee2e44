#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

#include "files/document.h"

class QMimeData;

// Pictures exchanged with other programs: what the clipboard or a drop offers, and the canvas
// offered in return. The same on X11 and Wayland, where Qt's clipboard and drops speak each
// platform's protocol.
namespace app {

// What the clipboard or a drop offers, read with one question for its types and one for the
// data of the one type taken: a program that never answers costs one wait, not one per type.
struct Offer {
    QString file;       // the first file of a list of files, when it is a local one
    QByteArray picture;  // a picture as data, of any kind, to decode
};

// The types offered, asked once: the other functions take them rather than asking again.
QStringList OfferedTypes(const QMimeData* offered);

// Whether the types hold a list of files, or a picture as data (image data of any type, such as
// a screenshot copied or an image dragged from a web browser).
bool HasFileList(const QStringList& types);
bool HasPictureData(const QStringList& types);

// The offer: a list of files is read only up to its first entry, which counts when it is a local
// file (a list whose owner sends nothing ends the offer); otherwise the picture of one image
// type, PNG first, then the first offered. Qt's own image is taken only when no image type is
// offered, as from another Qt program in this process. Empty when nothing of either is offered.
Offer ReadOffer(const QMimeData* offered, const QStringList& types);

// The local file the first entry of a text/uri-list names, or empty; what follows that entry is
// never looked at. Read from the list's bytes, never through QMimeData::urls(): a file manager
// may offer millions of names, which that would parse whole, and it decodes every name as UTF-8,
// which names on Linux need not be; the name keeps the bytes the list gives it
// (files::PathFromFileUrl).
QString FirstLocalFile(const QByteArray& uriList);

// The canvas for the clipboard (files::CanvasPicture): as Qt's image and as PNG, which is what
// other programs ask for.
QMimeData* CanvasMimeData(const files::Document& doc);

}  // namespace app
