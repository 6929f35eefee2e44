/*
 * Makes JPEG files for the import tests and patches their segments to declare other sizes, frame
 * types, orientations and colour profiles. JpegFile encodes through libjpeg when a test needs a
 * chosen chroma sampling and quality. JpegBytes goes through Qt's writer. The With... functions
 * walk or splice the marker segments that follow the start marker. JpegKind combines these into
 * the shared kind table, including rows that declare sizes around the pixel budget.
 */
#include "support/jpegfixture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageWriter>
#include <cstdio>  // jpeglib.h needs FILE
#include <cstdlib>
#include <vector>

#include "picture/import.h"
#include "support/kindfixture.h"
#include "support/photo.h"
#include "support/pictures.h"

extern "C" {
#include <jpeglib.h>
}

namespace picture_test {

QByteArray JpegFile(const QImage& image, Chroma chroma, bool progressive, int quality) {
    // RGB888 gives 3 bytes per pixel in each scanline, matching input_components = 3, so rows can
    // be handed to libjpeg directly.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer and sets out and size after the compress has finished;
    // the bytes are copied and the buffer is then freed with std::free.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(rgb.width());
    info.image_height = JDIMENSION(rgb.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // jpeg_set_defaults resets quality and sampling, so it must come before the settings below.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // The luma's sampling against the chroma's (1x1): 2x2 is 4:2:0.
    const int luma = chroma == Chroma::Subsampled ? 2 : 1;
    info.comp_info[0].h_samp_factor = luma;
    info.comp_info[0].v_samp_factor = luma;
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // The const_cast is needed only because JSAMPROW is non-const; libjpeg reads the row
        // without writing to it.
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return bytes;
}

QByteArray JpegBytes(const QImage& image, bool progressive) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    // A failed write is recorded as a test failure, but whatever bytes were written are still
    // returned.
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

QByteArray WithFrameSize(QByteArray jpeg, int width, int height) {
    // The walk starts after the 2-byte start marker. Each segment is a 2-byte marker plus a
    // big-endian length that counts itself, so a 16-byte APP0 at offset 2 moves at to 20.
    qsizetype at = 2;
    while (at + 4 <= jpeg.size()) {
        const quint8 marker = quint8(jpeg[at + 1]);
        // 0xC0 and 0xC2 are the baseline and progressive frame headers. After the length comes one
        // precision byte, then the height and the width, each 16 bits big-endian, so sizes above
        // 65535 cannot be declared.
        if (marker == 0xC0 || marker == 0xC2) {
            jpeg[at + 5] = char(height >> 8);
            jpeg[at + 6] = char(height & 0xff);
            jpeg[at + 7] = char(width >> 8);
            jpeg[at + 8] = char(width & 0xff);
            return jpeg;
        }
        at += 2 + (quint8(jpeg[at + 2]) << 8 | quint8(jpeg[at + 3]));
    }
    // If the walk reaches the end without finding a frame header, the test is marked failed and
    // the bytes come back unchanged.
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

QByteArray WithFrame(QByteArray jpeg, int width, int height, bool progressive, quint8 sampling) {
    jpeg = WithFrameSize(jpeg, width, height);
    qsizetype at = 2;
    while (at + 4 <= jpeg.size()) {
        const quint8 marker = quint8(jpeg[at + 1]);
        if (marker == 0xC0 || marker == 0xC2) {
            // The frame type is switched between baseline and progressive without touching the
            // scan data.
            jpeg[at + 1] = char(progressive ? 0xC2 : 0xC0);
            const int components = quint8(jpeg[at + 9]);
            for (int i = 0; i < components; ++i)
                jpeg[at + 11 + 3 * i] = char(i == 0 ? sampling : 0x11);
            return jpeg;
        }
        at += 2 + (quint8(jpeg[at + 2]) << 8 | quint8(jpeg[at + 3]));
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

QByteArray WithOrientation(const QByteArray& jpeg, int orientation) {
    QByteArray exif("Exif\0\0II*\0\x08\0\0\0", 14);
    exif += QByteArray("\x01\x00\x12\x01\x03\x00\x01\x00\x00\x00", 10);
    exif += char(orientation);
    exif += QByteArray("\0\0\0\0\0\0", 7);  // the value's padding, then no next directory
    QByteArray segment("\xff\xe1", 2);
    // The segment length counts its own two bytes, hence exif.size() + 2.
    segment += char((exif.size() + 2) >> 8);
    segment += char((exif.size() + 2) & 0xff);
    // The APP1 segment goes directly after the start marker, ahead of all other segments.
    return jpeg.left(2) + segment + exif + jpeg.mid(2);
}

QByteArray WithProfile(const QByteArray& jpeg, const QByteArray& icc) {
    QByteArray body = QByteArray("ICC_PROFILE\0\x01\x01", 14) + icc;
    QByteArray segment("\xff\xe2", 2);
    segment += char((body.size() + 2) >> 8);
    segment += char((body.size() + 2) & 0xff);
    // This assumes the first segment starts at offset 2 and finds its end from the length in bytes
    // 4 and 5; the APP2 segment is inserted there. The one-byte high half limits icc to under
    // 65520 bytes.
    const int app0 = 4 + (quint8(jpeg[4]) << 8 | quint8(jpeg[5]));
    return jpeg.left(app0) + segment + body + jpeg.mid(app0);
}

}  // namespace picture_test

// ---- The JPEG kind's row (kindfixture.h) ------------------------------------------------------

namespace picture_test {

QByteArray Jpg() {
    return testing_support::Encoded(testing_support::PhotoLike(64, 48), "jpg");
}

QByteArray StrayJpg() {
    QByteArray bytes = Jpg();
    const int app0 = 4 + (quint8(bytes[4]) << 8 | quint8(bytes[5]));
    // The inserted bytes sit between two segments and belong to neither, for the "stray bytes" cut
    // row.
    return bytes.insert(app0, QByteArray("\x00\x12stray\xff\x00\x34", 10));
}

const KindFixture& JpegKind() {
    using testing_support::Encoded;
    using testing_support::PhotoLike;
    using testing_support::Solid;
    const auto small = [] { return JpegBytes(Solid(16, 16, 0xff20a040u), false); };
    const auto smallProgressive = [] { return JpegBytes(Solid(16, 16, 0xff20a040u), true); };
    const qint64 budget = picture::kPixelBudget;
    // The largest square within the pixel budget, and the side one more.
    const int side = testing_support::LargestSquareSide(budget);
    // The static is built only on the first call. The lambdas capture small, side and budget by
    // value, so they stay valid after the call returns.
    static const KindFixture row{
        .extension = "jpg",
        .sample = [] { return Encoded(SamplePicture(), "jpg"); },
        .whole = Jpg,
        .damaged =
            {
                {"empty.jpg", [] { return QByteArray(); }},
                {"half.jpg", [] { return Jpg().left(Jpg().size() / 2); }},
                {"no_end.jpg", [] { return Jpg().left(Jpg().size() - 2); }},
                {"headers_only.jpg", [] { return Jpg().left(300); }},
                // A segment length that runs past the end of the file.
                {"bad_segment.jpg", [] { return Jpg().replace(4, 2, QByteArray("\xff\xf0", 2)); }},
                {"png_inside.jpg", [] { return Encoded(Solid(8, 8, 0xff00ff00u), "png"); }},
            },
        .cuts = {{.name = "jpg", .bytes = Jpg, .mayLack = 0},
                 {.name = "jpg, stray bytes", .bytes = StrayJpg, .mayLack = 0}},
        .declared = {{.name = "jpg", .bytes = Jpg, .width = 64, .height = 48},
                     {.name = "jpg frame",
                      .bytes = [] { return WithFrameSize(Jpg(), 30000, 20000); },
                      .width = 30000,
                      .height = 20000}},
        // A picture may declare at most the budget's pixels, whatever the file holds. These rows
        // patch the frame size of a small file: the decoder would size its buffers by it (for a
        // progressive one, gigabytes), while a baseline one of 12000x12000 is decoded scaled down.
        .budgets =
            {
                {.name = "jpg_8000x8000",
                 .file = "a.jpg",
                 .bytes = [=] { return WithFrameSize(small(), 8000, 8000); },
                 .budget = budget,
                 .loads = true},
                {.name = "jpg_largest_square_within",
                 .file = "a.jpg",
                 .bytes = [=] { return WithFrameSize(small(), side, side); },
                 .budget = budget,
                 .loads = true},
                {.name = "jpg_next_square_over",
                 .file = "a.jpg",
                 .bytes = [=] { return WithFrameSize(small(), side + 1, side + 1); },
                 .budget = budget,
                 .loads = false},
                {.name = "jpg_wide_within",
                 .file = "a.jpg",
                 .bytes = [=] { return WithFrameSize(small(), 65000, int(budget / 65000)); },
                 .budget = budget,
                 .loads = true},
                {.name = "jpg_wide_over",
                 .file = "a.jpg",
                 .bytes = [=] { return WithFrameSize(small(), 65000, int(budget / 65000) + 1); },
                 .budget = budget,
                 .loads = false},
                {.name = "progressive_30000x30000",
                 .file = "a.jpg",
                 .bytes = [=] { return WithFrameSize(smallProgressive(), 30000, 30000); },
                 .budget = budget,
                 .loads = false},
                {.name = "progressive_photo",
                 .file = "a.jpg",
                 .bytes = [] { return JpegBytes(PhotoLike(600, 400), true); },
                 .budget = budget,
                 .loads = true},
                {.name = "jpg_at",
                 .file = "a.jpg",
                 .bytes = [] { return JpegBytes(Solid(100, 100, 0xff20a040u), false); },
                 .budget = 10000,
                 .loads = true},
                {.name = "jpg_over",
                 .file = "a.jpg",
                 .bytes = [] { return JpegBytes(Solid(100, 100, 0xff20a040u), false); },
                 .budget = 9999,
                 .loads = false},
            },
        .data = {{"good.jpg", [] { return Encoded(PhotoLike(400, 300), "jpg"); }}},
    };
    return row;
}

}  // namespace picture_test
