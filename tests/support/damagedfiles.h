#pragma once

// Small whole files of each kind and the damaged files cut or patched from them, which no
// reader may take: for the tests of the readers, of the import and of loading onto the canvas.

#include <QByteArray>
#include <functional>
#include <vector>

namespace picture_test {

// Whole files of photo-like pictures, the damaged ones below are cut from. An icon: Icon16().
QByteArray Jpg();
QByteArray Gif();
QByteArray Bmp();

// A JPEG with bytes that are no marker between two of its segments (after the first, APP0).
QByteArray StrayJpg();

struct BadFile {
    const char* name;
    std::function<QByteArray()> bytes;  // nullptr: no file at all
};

// Missing, empty, cut, damaged and mislabelled files of every kind, each named as it is written.
const std::vector<BadFile>& BadFiles();

}  // namespace picture_test
