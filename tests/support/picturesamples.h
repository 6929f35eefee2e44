#pragma once

// One small whole sample of each kind of picture file the program reads, a row for each row of
// the table of kinds (picture::PictureKinds): a new kind adds its row here, and the tests that
// go through every kind fail until it has one.

#include <QByteArray>
#include <QString>
#include <span>

namespace picture_test {

struct PictureSample {
    const char* extension;  // the kind's, as its row of the table of kinds gives it
    QByteArray (*write)();  // a small picture, whole, as a file of the kind
};

std::span<const PictureSample> PictureSamples();

// The sample of the kind of `extension` (lower case); empty when there is none.
QByteArray Sample(const QString& extension);

}  // namespace picture_test
