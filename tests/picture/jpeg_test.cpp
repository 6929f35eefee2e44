#include "picture/jpeg.h"

#include <gtest/gtest.h>

#include "picture/kinds.h"
#include "support/jpegfixture.h"
#include "support/pictures.h"

namespace {

using picture_test::JpegBytes;
using picture_test::WithFrame;
using testing_support::Solid;

// ---- Memory of a JPEG ----------------------------------------------------------------------

struct JpegMemoryRow {
    const char* name;
    int width, height;
    bool progressive;
    quint8 sampling;
    qint64 coefficientBytes;  // what the decoder keeps beside its output
};

// A JPEG read in more than one scan keeps every coefficient of the picture (2 bytes each, 64 for
// each 8x8 block of each component) until its last scan, whatever size it is scaled to. The
// check reckons them from the frame header; a baseline JPEG keeps none.
TEST(PictureCheck, JpegCoefficientMemory) {
    const QByteArray small = JpegBytes(Solid(16, 16, 0xff20a040u), true);
    const JpegMemoryRow rows[] = {
        // 1582 x 1582 blocks in each of three components.
        {"progressive_12649_1x1", 12649, 12649, true, 0x11, qint64(1582) * 1582 * 128 * 3},
        // Luma in 2x2 units: 1582 x 1582 blocks; chroma 791 x 791 each.
        {"progressive_12649_2x2", 12649, 12649, true, 0x22,
         qint64(1582) * 1582 * 128 + 2 * qint64(791) * 791 * 128},
        // Odd sizes round up to whole blocks: luma 126 x 125 of them, chroma 63 x 125 each.
        {"progressive_1001x999_2x1", 1001, 999, true, 0x21,
         qint64(126) * 125 * 128 + 2 * qint64(63) * 125 * 128},
        {"baseline_12649_1x1", 12649, 12649, false, 0x11, 0},
    };
    for (const JpegMemoryRow& row : rows) {
        QString error;
        const auto declared = picture::CheckWholePicture(
            QStringLiteral("jpg"),
            WithFrame(small, row.width, row.height, row.progressive, row.sampling), &error);
        ASSERT_TRUE(declared.has_value()) << row.name << ": " << error.toStdString();
        EXPECT_EQ(declared->decoderBytes, row.coefficientBytes) << row.name;
    }
}

}  // namespace
