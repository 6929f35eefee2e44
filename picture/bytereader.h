#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <cstdint>

namespace picture {

// A little-endian view of a byte range, for the file parsers. Nothing is copied: the bytes must
// outlive the reader. Has is the one bounds check; a parser checks each range with it before it
// reads there. Offsets and lengths are 64-bit so that sums of 32-bit file fields cannot wrap.
class ByteReader {
  public:
    ByteReader(const unsigned char* data, qint64 size) : data_(data), size_(size) {}
    explicit ByteReader(const QByteArray& bytes)
        : ByteReader(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size()) {}

    const unsigned char* Data() const { return data_; }
    qint64 Size() const { return size_; }
    bool Has(qint64 offset, qint64 length) const {
        return offset >= 0 && length >= 0 && offset <= size_ && length <= size_ - offset;
    }
    // The range [offset, offset + length), which Has must have allowed.
    ByteReader Slice(qint64 offset, qint64 length) const { return {data_ + offset, length}; }

    std::uint8_t U8(qint64 at) const { return data_[at]; }
    std::uint16_t U16(qint64 at) const { return std::uint16_t(data_[at] | data_[at + 1] << 8); }
    std::uint32_t U32(qint64 at) const {
        return std::uint32_t(U16(at)) | std::uint32_t(U16(at + 2)) << 16;
    }
    std::int32_t I32(qint64 at) const { return std::int32_t(U32(at)); }
    std::uint16_t U16BigEndian(qint64 at) const {
        return std::uint16_t(data_[at] << 8 | data_[at + 1]);
    }
    std::uint32_t U32BigEndian(qint64 at) const {
        return std::uint32_t(U16BigEndian(at)) << 16 | U16BigEndian(at + 2);
    }

  private:
    const unsigned char* data_;
    qint64 size_;
};

}  // namespace picture
