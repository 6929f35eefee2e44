/*
 * Decodes in-memory bytes with Qt's reader of one named format only, and returns the image with
 * its size taken from the decoded pixels.
 */
#include "picture/qtreader.h"

#include "picture/refuse.h"

namespace picture {

FormatReader::FormatReader(const QByteArray& bytes, const char* format)
    : bytes_(bytes), buffer_(&bytes_) {
    buffer_.open(QIODevice::ReadOnly);
    reader_.setDevice(&buffer_);
    reader_.setFormat(format);
    reader_.setAutoDetectImageFormat(false);
    reader_.setDecideFormatFromContent(false);
}

std::optional<ImportedPicture> DecodeWithQt(const QByteArray& bytes, const char* format,
                                            QString* error) {
    FormatReader reader(bytes, format);
    ImportedPicture picture;
    // A null image is refused even when read reports success.
    if (!reader->read(&picture.image) || picture.image.isNull())
        return Refuse(error, reader->errorString());
    picture.size = picture.image.size();
    return picture;
}

}  // namespace picture
