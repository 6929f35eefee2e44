#pragma once

#include <QByteArray>
#include <QImage>
#include <QRgb>
#include <QString>

// Saving the icon: its bytes (EncodeIcon, picture/icowriter.h) written so that a failure never
// leaves a short or mixed file where the old icon was.
namespace files {

// Writes EncodeIcon's bytes to path (its bytes: NativePath, files/location.h) as QSaveFile would:
// into a new file beside it, synced, then renamed over the old one, so an existing file is
// replaced only by a complete new one and keeps its permissions; a link is followed to the file
// it names. Every write is checked, so a full disk or a size limit is a failure, never a short
// file. On failure returns false, leaves any earlier file as it was and, when asked, puts
// "path: reason" in *error, the path as DisplayName shows it and the reason in Japanese
// (JapaneseFailureReason, files/failurereason.h).
// One exception to the atomic replace: when the folder refuses the temporary file but the icon
// itself may be written, the icon is written in place (a writable file in a read-only folder,
// WriteInPlace): its space is reserved before the first byte, so a full disk or a size limit
// still keeps the old content. A FIFO, a device or a socket of that name is refused.
bool SaveIcon(const QString& path, const QImage& image32, QRgb keyRgb, QString* error = nullptr);

}  // namespace files
