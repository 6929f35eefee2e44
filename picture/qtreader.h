#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QString>
#include <optional>

#include "picture/picture.h"

// Qt's own decoders, for the kinds whose pixels Qt reads once their kind's check passed.
namespace picture {

// A reader of exactly one format over bytes in memory, whatever the content looks like: a PNG
// named .bmp is not a bitmap.
class FormatReader {
  public:
    FormatReader(const QByteArray& bytes, const char* format);
    FormatReader(const FormatReader&) = delete;
    FormatReader& operator=(const FormatReader&) = delete;
    QImageReader& operator*() { return reader_; }
    QImageReader* operator->() { return &reader_; }

  private:
    QByteArray bytes_;
    QBuffer buffer_;
    QImageReader reader_;
};

// The whole picture as Qt's decoder of `format` reads it. Its size is taken from the image
// rather than the reader, which gives a top-down bitmap's height as negative.
std::optional<ImportedPicture> DecodeWithQt(const QByteArray& bytes, const char* format,
                                            QString* error);

}  // namespace picture
