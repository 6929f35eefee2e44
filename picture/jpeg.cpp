#include "picture/jpeg.h"

#include <QImageIOHandler>
#include <QImageReader>
#include <algorithm>
#include <cstdint>

#include "picture/bytereader.h"
#include "picture/jpegmarkers.h"
#include "picture/qtreader.h"
#include "picture/refuse.h"

namespace picture {

namespace {

bool IsFrameHeader(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool IsProgressive(std::uint8_t marker) {
    return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
}

// The coefficients the decoder keeps for the whole picture when it reads more than one scan: for
// each component its 8x8 blocks (as many as its sampling gives it, rounded up to whole units of
// it), 64 coefficients of 2 bytes each. `frame` is the frame header from its length field on.
std::optional<qint64> CoefficientBytes(ByteReader v, qint64 frame, qint64 width, qint64 height) {
    const qint64 components = v.U8(frame + 7);
    if (components == 0 || v.U16BigEndian(frame) < 8 + 3 * components) return std::nullopt;
    qint64 maxH = 1, maxV = 1;
    for (qint64 i = 0; i < components; ++i) {
        const std::uint8_t sampling = v.U8(frame + 8 + 3 * i + 1);
        const qint64 h = sampling >> 4, vs = sampling & 0x0f;
        if (h < 1 || h > 4 || vs < 1 || vs > 4) return std::nullopt;
        maxH = std::max(maxH, h);
        maxV = std::max(maxV, vs);
    }
    const auto blocks = [](qint64 length, qint64 factor, qint64 maxFactor) {
        const qint64 n = (length * factor + 8 * maxFactor - 1) / (8 * maxFactor);
        return (n + factor - 1) / factor * factor;
    };
    qint64 bytes = 0;
    for (qint64 i = 0; i < components; ++i) {
        const std::uint8_t sampling = v.U8(frame + 8 + 3 * i + 1);
        bytes += blocks(width, sampling >> 4, maxH) * blocks(height, sampling & 0x0f, maxV) * 128;
    }
    return bytes;
}

// Markers from SOI to EOI. Entropy-coded data cannot contain a marker (0xFF is stuffed as
// FF 00), so a scan ends at the first FF that is not followed by 00, a restart marker or fill.
// Bytes between segments that are no marker are skipped, as the decoder skips them (with a
// warning): many cameras and editors leave some there.
std::optional<DeclaredSize> WholeJpeg(ByteReader v, QString* error) {
    if (!v.Has(0, 2) || v.U8(0) != 0xFF || v.U8(1) != 0xD8) return Refuse(error, "not a JPEG file");
    qint64 at = 2;
    bool scanned = false;
    std::optional<DeclaredSize> frame;
    qint64 frameAt = 0, components = 0;
    bool progressive = false;
    while (true) {
        while (v.Has(at, 1) && v.U8(at) != 0xFF) ++at;          // stray bytes
        while (v.Has(at + 1, 1) && v.U8(at + 1) == 0xFF) ++at;  // fill bytes
        if (!v.Has(at, 2)) return Refuse(error, "the JPEG file is cut off");
        const std::uint8_t marker = v.U8(at + 1);
        at += 2;
        if (marker == 0xD9) {
            if (!scanned) return Refuse(error, "the JPEG file has no image data");
            frame->decoderBytes += JpegMarkerBytes(v);
            return frame;
        }
        if (marker == 0x00) continue;  // a stuffed FF among the stray bytes
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        if (!v.Has(at, 2)) return Refuse(error, "the JPEG file is cut off");
        const qint64 length = v.U16BigEndian(at);
        if (length < 2) return Refuse(error, "the JPEG file is damaged");
        if (!v.Has(at, length)) return Refuse(error, "the JPEG file is cut off");
        if (IsFrameHeader(marker) && !frame) {
            if (length < 8) return Refuse(error, "the JPEG file is damaged");
            frame = DeclaredSize{v.U16BigEndian(at + 5), v.U16BigEndian(at + 3)};
            // A height of 0 would be given later by a DNL marker, which the decoder refuses.
            if (frame->Pixels() == 0) return Refuse(error, "the JPEG file declares no size");
            frameAt = at;
            components = v.U8(at + 7);
            progressive = IsProgressive(marker);
        }
        if (marker == 0xDA && frame && !scanned) {
            // Progressive, or the components in scans of their own: every coefficient is kept
            // until the last scan.
            if (length < 3) return Refuse(error, "the JPEG file is damaged");
            if (progressive || v.U8(at + 2) < components) {
                const std::optional<qint64> coefficients =
                    CoefficientBytes(v, frameAt, frame->width, frame->height);
                if (!coefficients) return Refuse(error, "the JPEG file is damaged");
                frame->decoderBytes = *coefficients;
            }
        }
        at += length;
        if (marker != 0xDA) continue;
        if (!frame) return Refuse(error, "the JPEG file has image data before its frame header");
        scanned = true;
        const std::optional<qint64> scanEnd = EndOfScan(v, at);
        if (!scanEnd) return Refuse(error, "the JPEG file is cut off");
        at = *scanEnd;
    }
}

// The scale the JPEG decoder reads a picture of that size at: 1/1, 1/2, 1/4 or 1/8, the
// coarsest whose output is still at least kJpegDecodeSide long.
qint64 JpegScale(qint64 longest) {
    qint64 scale = 1;
    while (scale < 8 && (longest + 2 * scale - 1) / (2 * scale) >= kJpegDecodeSide) scale *= 2;
    return scale;
}

// Asks the reader for the decoder's own output at 1/scale, ceil(width / scale) x
// ceil(height / scale), and nothing else. Qt's handler picks the decoder's scale from the size
// asked for and rescales its output smoothly to that size when they differ; without a clip it
// picks a scale of M/8 by the ratio of the sizes, which for a side that 8 does not divide is a
// finer one than asked for. With a clip it takes the power of two that the clip's size over the
// scaled size gives, when the clip's edges are whole multiples of it: a clip rounded up to
// whole units of the scale gives exactly the scale, and the clip cut to the decoder's output
// is that whole output.
void AskForScale(QImageReader& reader, QSize stored, int scale) {
    if (scale == 1) return;
    const QSize scaled((stored.width() + scale - 1) / scale, (stored.height() + scale - 1) / scale);
    reader.setClipRect(QRect(QPoint(0, 0), scaled * scale));
    reader.setScaledSize(scaled);
}

}  // namespace

std::optional<DeclaredSize> CheckWholeJpeg(const QByteArray& bytes, QString* error) {
    return WholeJpeg(ByteReader(bytes), error);
}

qint64 JpegDecodedBytes(const DeclaredSize& size) {
    const qint64 scale = JpegScale(std::max(size.width, size.height));
    return (size.width + scale - 1) / scale * ((size.height + scale - 1) / scale) * 4;
}

std::optional<ImportedPicture> DecodeJpeg(const QByteArray& bytes, const DeclaredSize& declared,
                                          QString* error) {
    FormatReader reader(JpegForDecoder(bytes), "jpeg");
    reader->setAutoTransform(true);
    const QSize stored = reader->size();
    // The decoder's own reading of the frame header must agree with what the budget saw.
    if (stored != QSize(int(declared.width), int(declared.height)))
        return Refuse(error, QStringLiteral("the JPEG decoder reads another size"));
    const int scale = int(JpegScale(std::max(stored.width(), stored.height())));
    AskForScale(*reader, stored, scale);
    const bool turned = reader->transformation() & QImageIOHandler::TransformationRotate90;
    ImportedPicture picture;
    if (!reader->read(&picture.image) || picture.image.isNull())
        return Refuse(error, reader->errorString());
    picture.size = turned ? stored.transposed() : stored;
    picture.scale = scale;
    const QSize expected((picture.size.width() + scale - 1) / scale,
                         (picture.size.height() + scale - 1) / scale);
    if (picture.image.size() != expected)
        return Refuse(error, QStringLiteral("the JPEG decoder gives another size"));
    return picture;
}

}  // namespace picture
