#include "picture/pngchunks.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QStringList>
#include <optional>
#include <vector>

#include "picture/ico.h"
#include "support/icofixture.h"
#include "support/slowfiles.h"

namespace picture {
namespace {

// The chunks the image is made of, which the decoder must see.
const QStringList kImageChunks = {"IHDR", "PLTE", "tRNS", "IDAT", "IEND",
                                  "gAMA", "cHRM", "sRGB", "iCCP"};

using testing_support::kPngSignature;
using testing_support::PngChunk;
using testing_support::PngCompressedText;
using testing_support::PngPart;
using testing_support::PngParts;

QStringList Types(const QByteArray& png) {
    QStringList types;
    for (const PngPart& c : PngParts(png)) types.append(c.type);
    return types;
}

// Qt's PNG of the image, with more chunks.
QByteArray WithExtraChunks(const QImage& image, const QByteArray& afterHeader,
                           const QByteArray& beforeEnd) {
    return testing_support::PngWithChunks(picture_test::PngBytes(image), afterHeader, beforeEnd);
}

QImage Pattern(QImage::Format format) {
    QImage image(7, 5, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(30 * x, 40 * y, 200, (x + y) % 2 ? 255 : 0));
    }
    return image.convertToFormat(format);
}

TEST(PngImageChunks, HandsOnOnlyTheChunksTheImageIsMadeOfInTheirOrder) {
    const QByteArray afterHeader =
        PngChunk("tEXt", QByteArray("Title\0cat", 9)) +
        PngChunk("gAMA", QByteArray("\0\0\xb1\x8f", 4)) + PngChunk("cHRM", QByteArray(32, '\1')) +
        PngCompressedText(1000) + PngCompressedText(1000) +
        PngChunk("pHYs", QByteArray("\0\0\x0e\xc4\0\0\x0e\xc4\1", 9)) +
        PngChunk("prVt", "private data") + PngChunk("iTXt", QByteArray("Author\0\0\0\0\0me", 14)) +
        PngChunk("sRGB", QByteArray(1, '\0'));
    const QByteArray beforeEnd = PngChunk("tIME", QByteArray(7, '\1')) + PngCompressedText(1000);
    struct Case {
        const char* name;
        QImage image;
    };
    // A palette with transparency has PLTE and tRNS as well.
    const Case cases[] = {{"32-bit", Pattern(QImage::Format_ARGB32)},
                          {"palette", Pattern(QImage::Format_Indexed8)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray png = WithExtraChunks(c.image, afterHeader, beforeEnd);
        QByteArray wanted = kPngSignature;
        for (const PngPart& chunk : PngParts(png)) {
            if (kImageChunks.contains(chunk.type)) wanted += chunk.bytes;
            if (chunk.type == "IEND") break;
        }
        const QByteArray kept = PngImageChunks(ByteReader(png));
        EXPECT_EQ(kept, wanted) << Types(kept).join(u' ').toStdString();
        EXPECT_FALSE(Types(kept).contains("zTXt"));
        if (c.image.format() == QImage::Format_Indexed8) {
            EXPECT_TRUE(Types(kept).contains("PLTE"));
            EXPECT_TRUE(Types(kept).contains("tRNS"));
        }
    }
}

TEST(PngImageChunks, ACriticalChunkUnknownToTheDecoderIsHandedOnSoThatItRefuses) {
    const QByteArray png = WithExtraChunks(Pattern(QImage::Format_ARGB32),
                                           PngChunk("CRIT", "must be understood"), QByteArray());
    EXPECT_TRUE(Types(PngImageChunks(ByteReader(png))).contains("CRIT"));
    EXPECT_FALSE(ReadIcon(picture_test::IconFile({{7, 5, 32, png}})));
}

// The chunk's length field, type and the first bytes of its data, cut off there.
QByteArray CutChunk(const char* type, std::uint32_t declared, const QByteArray& data) {
    QByteArray out;
    testing_support::AddBig32(out, declared);
    return out + QByteArray(type, 4) + data;
}

// Every chunk of the stream whole: its declared length within the bytes that follow. Nothing
// handed on has none cut off.
bool AllWhole(const QByteArray& png) {
    if (png.isEmpty()) return true;
    qsizetype at = kPngSignature.size();
    for (const PngPart& c : PngParts(png)) at += c.bytes.size();
    return at == png.size();
}

// A chunk cut off by the end of an 83-byte icon, declaring 2 GiB, was handed to the decoder,
// which allocated that much before it found the bytes missing (6 to 11 seconds, at every start
// for a forged recovery copy). A cut-off chunk is never handed on: one the image needs refuses
// the entry, any other leaves the image as it was before it.
TEST(PngImageChunks, AChunkCutOffByTheEndIsNeverHandedOn) {
    const QImage image = Pattern(QImage::Format_ARGB32);
    const QByteArray whole = picture_test::PngBytes(image);
    QByteArray header, body;  // the signature and IHDR; the rest but IEND
    for (const PngPart& c : PngParts(whole)) {
        if (c.type == "IHDR") header = kPngSignature + c.bytes;
        if (c.type != "IHDR" && c.type != "IEND") body += c.bytes;
    }
    constexpr std::uint32_t kHuge = 0x7ffffff0;
    struct Case {
        const char* what;
        QByteArray png;
        bool read;  // the image is read all the same
    };
    const Case cases[] = {
        {"text after the image", header + body + CutChunk("tEXt", kHuge, "Comment"), true},
        {"compressed text after the image", header + body + CutChunk("zTXt", kHuge, "Comment"),
         true},
        {"international text after the image", header + body + CutChunk("iTXt", kHuge, "C"), true},
        {"a private chunk after the image", header + body + CutChunk("prVt", kHuge, ""), true},
        {"text after the header", header + CutChunk("tEXt", kHuge, "Comment"), false},
        {"a colour profile", header + CutChunk("iCCP", kHuge, "icc\0\0"), false},
        {"the image data", header + CutChunk("IDAT", kHuge, "x"), false},
        {"the image data at its real length", header + body.left(body.size() - 10), false},
        {"a chunk's length field", header + body + QByteArray("\x7f\xff", 2), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray kept = PngImageChunks(ByteReader(c.png));
        EXPECT_TRUE(AllWhole(kept)) << Types(kept).join(u' ').toStdString();
        const std::optional<QImage> icon = ReadIcon(picture_test::IconFile({{7, 5, 32, c.png}}));
        EXPECT_EQ(bool(icon), c.read);
        if (icon && c.read) {
            EXPECT_TRUE(picture_test::SamePixels(*icon, image));
        }
    }
}

// An icon whose PNG entry carries a thousand compressed text chunks: only the image is decoded.
TEST(ReadIcon, PngEntryWithAThousandTextChunksDecodesItsImage) {
    const QImage image = Pattern(QImage::Format_ARGB32);
    const QByteArray texts = PngCompressedText(10000).repeated(1000);
    const QByteArray png = WithExtraChunks(image, texts, QByteArray());
    QString error;
    const std::optional<QImage> icon = ReadIcon(picture_test::IconFile({{7, 5, 32, png}}), &error);
    ASSERT_TRUE(icon) << error.toStdString();
    EXPECT_TRUE(picture_test::SamePixels(*icon, image));
}

}  // namespace
}  // namespace picture
