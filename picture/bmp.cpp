#include "picture/bmp.h"

#include <QImageReader>
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "picture/bytereader.h"
#include "picture/qtreader.h"
#include "picture/reduce.h"
#include "picture/refuse.h"

namespace picture {

namespace {

constexpr qint64 kFileHeaderSize = 14;
// Bytes of a huge bitmap read at a time. Each strip is handed between the reading thread and
// the summing one, and a hand-over that finds the other side asleep costs a wake-up: with
// 256 KiB strips the import took about 1.6 times as long as reading the file, with 1 MiB
// strips (a quarter of the hand-overs) about 1.35 times.
constexpr qint64 kStripBytes = qint64(1) << 20;
// Bytes of an RLE stream read at a time: its files are small, and a buffer is new memory.
constexpr qint64 kRleChunkBytes = qint64(256) << 10;

// Reads `length` bytes into `into`; false when the file ends first.
bool ReadFully(QIODevice& file, unsigned char* into, qint64 length) {
    while (length > 0) {
        const qint64 n = file.read(reinterpret_cast<char*>(into), length);
        if (n <= 0) return false;
        into += n;
        length -= n;
    }
    return true;
}

// The strips of a stretch of the file, read on a second thread one strip ahead of the one in
// use, so that copying the file in and summing its pixels overlap. Only the reading thread
// touches the file until the reader is gone.
class StripReader {
  public:
    StripReader(QIODevice& file, qint64 stripBytes, qint64 total)
        : file_(file), stripBytes_(stripBytes), total_(total) {
        for (Slot& slot : slots_) slot.bytes.resize(std::size_t(stripBytes));
        worker_ = std::thread([this] { Read(); });
    }
    StripReader(const StripReader&) = delete;
    StripReader& operator=(const StripReader&) = delete;
    ~StripReader() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        worker_.join();
    }

    // The next strip (stripBytes long, the last one what is left), or nullptr when the file
    // ended first. The one handed out before is given back.
    const unsigned char* Next() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (next_ > 0) {
            slots_[(next_ - 1) % 2].full = false;
            changed_.notify_all();
        }
        Slot& slot = slots_[next_ % 2];
        changed_.wait(lock, [&] { return slot.full; });
        ++next_;
        return slot.whole ? slot.bytes.data() : nullptr;
    }

  private:
    struct Slot {
        std::vector<unsigned char> bytes;
        bool full = false;   // read, and not yet given back
        bool whole = false;  // the file held the strip whole
    };

    void Read() {
        for (qint64 k = 0, at = 0; at < total_; ++k) {
            Slot& slot = slots_[k % 2];
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return !slot.full || stop_; });
                if (stop_) return;
            }
            const qint64 length = std::min(stripBytes_, total_ - at);
            const bool whole = ReadFully(file_, slot.bytes.data(), length);
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                slot.whole = whole;
                slot.full = true;
            }
            changed_.notify_all();
            if (!whole) return;
            at += length;
        }
    }

    QIODevice& file_;
    const qint64 stripBytes_, total_;
    Slot slots_[2];
    qint64 next_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
    std::thread worker_;  // last: it starts once everything it uses is there
};

// The bytes of an RLE stream one at a time, read a strip at a time.
class ByteStream {
  public:
    explicit ByteStream(QIODevice& file) : file_(file), buffer_(std::size_t(kRleChunkBytes)) {}

    bool Next(std::uint8_t& byte) {
        if (at_ == data_.Size() && !Refill()) return false;
        byte = data_.U8(at_++);
        return true;
    }

    // Skips up to `most` end-of-line codes (pairs of zero bytes) that come next; how many there
    // were. The stream is at a code's first byte.
    qint64 SkipEndsOfLine(qint64 most) {
        qint64 skipped = 0;
        while (skipped < most) {
            if (at_ == data_.Size() && !Refill()) break;
            const unsigned char* bytes = data_.Data();
            const qint64 limit = std::min(data_.Size(), at_ + 2 * (most - skipped));
            // Compared with zeros a page at a time (memcmp is the C library's fastest loop),
            // then the rest byte by byte.
            static constexpr unsigned char kZeros[4096] = {};
            qint64 i = at_;
            while (i + qint64(sizeof kZeros) <= limit &&
                   std::memcmp(bytes + i, kZeros, sizeof kZeros) == 0) {
                i += qint64(sizeof kZeros);
            }
            while (i < limit && bytes[i] == 0) ++i;
            const qint64 pairs = (i - at_) / 2;
            skipped += pairs;
            at_ += 2 * pairs;
            // Another code, the first byte of a code at the end of the strip, or enough.
            if (at_ != data_.Size()) break;
        }
        return skipped;
    }

  private:
    bool Refill() {
        const qint64 n = file_.read(reinterpret_cast<char*>(buffer_.data()), kRleChunkBytes);
        if (n <= 0) return false;
        data_ = ByteReader(buffer_.data(), n);
        at_ = 0;
        return true;
    }

    QIODevice& file_;
    std::vector<unsigned char> buffer_;
    ByteReader data_{nullptr, 0};
    qint64 at_ = 0;
};

// Hands decoded rows, in the order the file stores them, to the reducer at their place in the
// picture.
class RowSink {
  public:
    RowSink(const BitmapLayout& layout, const GridFit& fit) : layout_(layout), reducer_(fit) {}

    qint64 Stored() const { return stored_; }
    void Add(const QRgb* pixels) {
        reducer_.AddRow(Y(), pixels);
        ++stored_;
    }
    // A 24- or 32-bit row as the file stores it.
    void AddStored(const unsigned char* bytes, int bytesPerPixel) {
        reducer_.AddBitmapRow(Y(), bytes, bytesPerPixel);
        ++stored_;
    }
    // The next row: `fill` but for pixels[from] to pixels[to - 1].
    void AddOver(QRgb fill, const QRgb* pixels, qint64 from, qint64 to) {
        reducer_.AddRowOver(Y(), fill, pixels, from, to);
        ++stored_;
    }
    // The next `count` rows, all of one colour, at once: in the picture, from the first of
    // them top-down, from the last bottom-up.
    void AddUniform(qint64 count, QRgb color) {
        if (count <= 0) return;
        reducer_.AddUniformRows(layout_.topDown ? stored_ : layout_.height - stored_ - count, count,
                                color);
        stored_ += count;
    }
    QImage Result() const { return reducer_.Result(); }

  private:
    qint64 Y() const { return layout_.topDown ? stored_ : layout_.height - 1 - stored_; }

    const BitmapLayout& layout_;
    AreaReducer reducer_;
    qint64 stored_ = 0;
};

bool ReadUncompressed(QIODevice& file, const BitmapLayout& layout, RowSink& sink) {
    const qint64 stride = Stride(layout.width, layout.bits);
    const qint64 rowsPerStrip = std::max<qint64>(1, kStripBytes / stride);
    StripReader strips(file, stride * rowsPerStrip, stride * layout.height);
    std::vector<QRgb> row(static_cast<std::size_t>(layout.width));
    const RowDecoder decode = RowDecoderFor(layout.bits);
    while (sink.Stored() < layout.height) {
        const qint64 rows = std::min(rowsPerStrip, layout.height - sink.Stored());
        const unsigned char* strip = strips.Next();
        if (!strip) return false;
        for (qint64 r = 0; r < rows; ++r) {
            const unsigned char* bytes = strip + r * stride;
            // 24 and 32 bits are summed as they lie (a 32-bit bitmap without an alpha mask is
            // opaque, whatever its fourth byte holds); palette rows are looked up first.
            if (layout.bits >= 24) {
                sink.AddStored(bytes, layout.bits / 8);
                continue;
            }
            decode(ByteReader(bytes, stride), layout.format, row.data(), int(layout.width));
            sink.Add(row.data());
        }
    }
    return true;
}

// An RLE8 or RLE4 stream, decoded as Qt's decoder does: pixels that no code sets keep colour 0,
// a jump is held inside the picture, and runs end at the row's end. The stream must reach its
// end code or close every row.
//
// A few bytes may declare a billion rows, or rows a million pixels wide: the time goes by what
// the codes set, not by the picture's size. Pixels no code sets are colour 0, so the rows
// between are added at once, and of a row only the stretch its codes set is converted.
bool ReadRle(QIODevice& file, const BitmapLayout& layout, RowSink& sink) {
    const bool rle4 = layout.compression == kBitmapRle4;
    const qint64 width = layout.width, height = layout.height;
    const auto& palette = layout.format.palette;
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(width), 0);
    std::vector<QRgb> row(static_cast<std::size_t>(width));
    qint64 setFrom = width, setTo = 0;  // the stretch of the current row that codes set
    // Finishes the current row and leaves the ones up to row y blank.
    const auto moveTo = [&](qint64 y) {
        if (sink.Stored() >= height) return;
        if (setFrom < setTo) {
            for (qint64 x = setFrom; x < setTo; ++x)
                row[std::size_t(x)] = palette[indices[std::size_t(x)]];
            sink.AddOver(palette[0], row.data(), setFrom, setTo);
            std::fill(indices.begin() + setFrom, indices.begin() + setTo, std::uint8_t(0));
        } else {
            sink.AddUniform(1, palette[0]);
        }
        setFrom = width;
        setTo = 0;
        sink.AddUniform(std::min(y, height) - sink.Stored(), palette[0]);
    };
    const auto put = [&](qint64& x, std::uint8_t index) {
        if (x < width) {
            indices[std::size_t(x)] = index;
            setFrom = std::min(setFrom, x);
            setTo = std::max(setTo, x + 1);
        }
        ++x;
    };

    ByteStream in(file);
    qint64 x = 0, y = 0;
    std::uint8_t count, code;
    while (y < height) {
        if (!in.Next(count) || !in.Next(code)) return false;
        if (count > 0) {  // a run of one index, or of two alternating ones in RLE4
            for (int i = 0; i < count; ++i) put(x, rle4 ? (i % 2 ? code & 0x0f : code >> 4) : code);
        } else if (code == 0) {  // end of line, and any that follow it at once
            ++y;
            if (y < height) y += in.SkipEndsOfLine(height - y);
            moveTo(y);
            x = 0;
        } else if (code == 1) {  // end of bitmap
            moveTo(height);
            return true;
        } else if (code == 2) {  // jump right and down
            std::uint8_t dx, dy;
            if (!in.Next(dx) || !in.Next(dy)) return false;
            x = std::min(x + dx, width - 1);
            const qint64 to = std::min(y + dy, height - 1);
            if (to > y) moveTo(to);
            y = to;
        } else {  // literal indices, padded to an even number of bytes
            const int bytes = rle4 ? (code + 1) / 2 : code;
            std::uint8_t b = 0;
            for (int i = 0; i < code; ++i) {
                if (!rle4 || i % 2 == 0) {
                    if (!in.Next(b)) return false;
                }
                put(x, rle4 ? (i % 2 ? b & 0x0f : b >> 4) : b);
            }
            if (bytes % 2 && !in.Next(b)) return false;
        }
    }
    return true;
}

// Walks an RLE8 or RLE4 stream; it is whole when it reaches its end code, or an end of line for
// every row.
bool WholeRle(ByteReader v, qint64 at, qint64 rows, bool rle4) {
    qint64 row = 0;
    while (v.Has(at, 2)) {
        const std::uint8_t count = v.U8(at), code = v.U8(at + 1);
        at += 2;
        if (count > 0) continue;  // a run of one value
        if (code == 0) {          // end of line
            if (++row >= rows) return true;
        } else if (code == 1) {  // end of bitmap
            return true;
        } else if (code == 2) {  // move right and down
            if (!v.Has(at, 2)) return false;
            row += v.U8(at + 1);
            at += 2;
        } else {  // literal pixels, padded to an even byte count
            qint64 bytes = rle4 ? (code + 1) / 2 : code;
            bytes += bytes & 1;
            if (!v.Has(at, bytes)) return false;
            at += bytes;
        }
    }
    return false;
}

// A negative height is a top-down bitmap: its first row is the top one.
std::optional<DeclaredSize> WholeBmp(ByteReader v, QString* error) {
    if (!v.Has(0, 18) || v.U8(0) != 'B' || v.U8(1) != 'M') return Refuse(error, "not a BMP file");
    const qint64 pixels = v.U32(10);
    const qint64 headerSize = v.U32(14);
    if (!v.Has(14, headerSize)) return Refuse(error, "the BMP file is cut off");
    qint64 width, height, bits, compression = 0;
    if (headerSize == 12) {
        width = v.U16(18);
        height = v.U16(20);
        bits = v.U16(24);
    } else if (headerSize >= 40) {
        width = std::int32_t(v.U32(18));
        height = std::int32_t(v.U32(22));
        bits = v.U16(28);
        compression = v.U32(30);
    } else {
        return Refuse(error, "the BMP file is damaged");
    }
    if (width <= 0 || height == 0 || pixels < 14 + headerSize)
        return Refuse(error, "the BMP file is damaged");
    const qint64 rows = std::llabs(height);
    const DeclaredSize size{width, rows};
    switch (compression) {
        case 0:  // uncompressed
        case 3:  // bit fields
        case 6: {
            if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
                return Refuse(error, "the BMP file is damaged");
            const qint64 stride = (width * bits + 31) / 32 * 4;
            // Divided rather than multiplied: width and height come from the file.
            if (!v.Has(pixels, 0) || rows > (v.Size() - pixels) / stride)
                return Refuse(error, "the BMP file is cut off");
            return size;
        }
        case 1:  // RLE8
        case 2:  // RLE4
            if (!WholeRle(v, pixels, rows, compression == 2))
                return Refuse(error, "the BMP file is cut off");
            return size;
        default:
            return Refuse(error, "the BMP file uses a compression that is not supported");
    }
}

// Whether Qt's decoder could not hold the bitmap as the 32-bit image the fit needs.
bool BeyondAllocationLimit(const BitmapLayout& layout) {
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    return limit > 0 && layout.width > limit / 4 / layout.height;
}

}  // namespace

std::optional<BitmapLayout> StreamableBitmap(const QByteArray& head) {
    const ByteReader v(head);
    if (!v.Has(0, kFileHeaderSize + 40) || v.U8(0) != 'B' || v.U8(1) != 'M') return std::nullopt;
    const qint64 headerSize = v.U32(14);
    if (headerSize != 40 && headerSize != 108 && headerSize != 124) return std::nullopt;
    if (!v.Has(kFileHeaderSize, headerSize)) return std::nullopt;
    BitmapLayout l;
    l.pixels = v.U32(10);
    l.width = v.I32(18);
    const qint64 height = v.I32(22);
    l.topDown = height < 0;
    l.height = l.topDown ? -height : height;
    l.bits = v.U16(28);
    l.compression = int(v.U32(30));
    if (v.U16(26) != 1 || l.width <= 0 || l.height == 0) return std::nullopt;
    const bool rgb = l.compression == kBitmapRgb &&
                     (l.bits == 1 || l.bits == 4 || l.bits == 8 || l.bits == 24 || l.bits == 32);
    const bool rle = (l.compression == kBitmapRle8 && l.bits == 8) ||
                     (l.compression == kBitmapRle4 && l.bits == 4);
    if (!rgb && !rle) return std::nullopt;
    // The newer headers may give a 32-bit bitmap an alpha channel.
    if (l.bits == 32) {
        if (headerSize >= 108 && v.U32(66) == 0xff000000u) return std::nullopt;
        l.format.red = Channel(0x00ff0000u);
        l.format.green = Channel(0x0000ff00u);
        l.format.blue = Channel(0x000000ffu);
    }

    qint64 paletteEnd = kFileHeaderSize + headerSize;
    if (l.bits <= 8) {
        const std::uint32_t used = v.U32(46);
        const qint64 colours = used == 0 ? qint64(1) << l.bits : qint64(used);
        if (colours > 256 || !v.Has(paletteEnd, colours * 4)) return std::nullopt;
        l.format.palette.fill(qRgb(0, 0, 0));  // indices past the palette show black
        for (qint64 i = 0; i < colours; ++i) {
            const qint64 at = paletteEnd + i * 4;
            l.format.palette[std::size_t(i)] = qRgb(v.U8(at + 2), v.U8(at + 1), v.U8(at));
        }
        paletteEnd += colours * 4;
    }
    if (l.pixels < paletteEnd) return std::nullopt;
    return l;
}

bool IsRleBitmap(const QByteArray& head) {
    const ByteReader v(head);
    if (!v.Has(0, kFileHeaderSize + 20) || v.U8(0) != 'B' || v.U8(1) != 'M') return false;
    // The 12-byte header of OS/2 1.x has no compression field; every later one has it here.
    const std::uint32_t compression = v.U32(30);
    return v.U32(14) >= 20 && (compression == kBitmapRle8 || compression == kBitmapRle4);
}

std::optional<QImage> StreamBitmap(QIODevice& file, const BitmapLayout& layout, QString* error) {
    if (layout.width > kMaxStreamedWidth || layout.height > kMaxStreamedPixels / layout.width) {
        return Refuse(error, QStringLiteral("%1x%2 is more pixels than a bitmap may have")
                                 .arg(layout.width)
                                 .arg(layout.height));
    }
    const QSize size(int(layout.width), int(layout.height));
    if (!file.seek(layout.pixels)) return Refuse(error, QStringLiteral("the BMP file is cut off"));
    RowSink sink(layout, CanvasFit(size));
    const bool whole = layout.compression == kBitmapRgb ? ReadUncompressed(file, layout, sink)
                                                        : ReadRle(file, layout, sink);
    if (!whole) {
        return Refuse(error, QStringLiteral("the BMP file is cut off or cannot be read"));
    }
    return sink.Result();
}

std::optional<DeclaredSize> CheckWholeBmp(const QByteArray& bytes, QString* error) {
    return WholeBmp(ByteReader(bytes), error);
}

std::optional<ImportedPicture> DecodeBmp(const QByteArray& bytes, const DeclaredSize&,
                                         QString* error) {
    return DecodeWithQt(bytes, "bmp", error);
}

std::optional<ImportedPicture> StreamBmp(QIODevice& file, qint64 fileSize, bool* streamed,
                                         QString* error) {
    const QByteArray head = file.read(kBitmapHeadSize);
    file.seek(0);
    const std::optional<BitmapLayout> layout = StreamableBitmap(head);
    const bool rle = IsRleBitmap(head);
    *streamed = rle || (layout && BeyondAllocationLimit(*layout));
    if (!*streamed) return std::nullopt;
    if (!layout) return Refuse(error, QStringLiteral("an RLE bitmap of a layout not read"));
    if (fileSize > kMaxStreamedFileSize)
        return Refuse(error, QStringLiteral("larger than any picture"));
    std::optional<QImage> image = StreamBitmap(file, *layout, error);
    if (!image) return std::nullopt;
    ImportedPicture picture;
    picture.image = *image;
    picture.size = QSize(int(layout->width), int(layout->height));
    picture.fitted = true;
    return picture;
}

}  // namespace picture
