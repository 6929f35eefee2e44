/*
 * Builds small whole JPEG, GIF and bitmap files and a static list of broken files cut or patched
 * from them and from Icon16(). Each case is named as the file it is written under. Each
 * byte-producing case is a lambda that calls a whole-file builder afresh, then shortens the result
 * with Cut or overwrites bytes in place with Patched.
 */
#include "support/damagedfiles.h"

#include "support/giffixture.h"
#include "support/icofixture.h"
#include "support/photo.h"
#include "support/pictures.h"

namespace picture_test {

namespace {

using testing_support::Encoded;
using testing_support::PhotoLike;

QByteArray Cut(const QByteArray& bytes, qsizetype keep) {
    return bytes.left(keep);
}
// Overwrites with.size() bytes starting at `at`, so the file keeps its length.
QByteArray Patched(QByteArray bytes, qsizetype at, const QByteArray& with) {
    return bytes.replace(at, with.size(), with);
}

}  // namespace

QByteArray Jpg() {
    return Encoded(PhotoLike(64, 48), "jpg");
}
QByteArray Gif() {
    return GifBytes(PhotoLike(40, 30));
}
QByteArray Bmp() {
    return Encoded(PhotoLike(40, 30), "bmp");
}

QByteArray StrayJpg() {
    QByteArray bytes = Jpg();
    // The APP0 segment's big-endian length at bytes 4 and 5 counts itself, so 4 plus that length
    // is where the next segment starts; a length of 16 gives 20.
    const int app0 = 4 + (quint8(bytes[4]) << 8 | quint8(bytes[5]));
    return bytes.insert(app0, QByteArray("\x00\x12stray\xff\x00\x34", 10));
}

// The GIF offsets follow GifFile: 13 bytes of signature and screen descriptor plus a 768-byte
// table put the image separator at 13 + 768, and the LZW minimum code size 10 bytes after it.
const std::vector<BadFile>& BadFiles() {
    static const std::vector<BadFile> cases = {
        {"missing.bmp", nullptr},
        {"empty.jpg", [] { return QByteArray(); }},
        {"half.jpg", [] { return Cut(Jpg(), Jpg().size() / 2); }},
        {"no_end.jpg", [] { return Cut(Jpg(), Jpg().size() - 2); }},
        {"headers_only.jpg", [] { return Cut(Jpg(), 300); }},
        // A segment length that runs past the end of the file.
        {"bad_segment.jpg", [] { return Patched(Jpg(), 4, QByteArray("\xff\xf0", 2)); }},
        {"png_inside.jpg",
         [] { return Encoded(testing_support::Solid(8, 8, 0xff00ff00u), "png"); }},
        {"half.gif", [] { return Cut(Gif(), Gif().size() / 2); }},
        // The closing sub-block and trailer may be missing, but not the data before them.
        {"short_data.gif", [] { return Cut(Gif(), Gif().size() - 3); }},
        {"bad_block.gif", [] { return Patched(Gif(), 13 + 768, QByteArray("X")); }},
        {"bad_code_size.gif", [] { return Patched(Gif(), 13 + 768 + 10, QByteArray("\x0f")); }},
        {"half.bmp", [] { return Cut(Bmp(), Bmp().size() / 2); }},
        {"one_short.bmp", [] { return Cut(Bmp(), Bmp().size() - 1); }},
        {"bad_offset.bmp", [] { return Patched(Bmp(), 10, QByteArray("\xff\xff\xff\x00", 4)); }},
        {"png_inside.bmp",
         [] { return Encoded(testing_support::Solid(8, 8, 0xff00ff00u), "png"); }},
        {"half.ico", [] { return Cut(Icon16(), Icon16().size() / 2); }},
        {"one_short.ico", [] { return Cut(Icon16(), Icon16().size() - 1); }},
        // The entry's data offset points past the end.
        {"bad_offset.ico", [] { return Patched(Icon16(), 18, QByteArray("\x00\x00\x01\x00", 4)); }},
        {"not_an_icon.ico",
         [] { return Encoded(testing_support::Solid(8, 8, 0xff00ff00u), "bmp"); }},
        {"text.gif", [] { return QByteArray("GIF is what this is not"); }},
    };
    return cases;
}

}  // namespace picture_test
