// The icon reader on arbitrary bytes: it must refuse or decode, never read out of bounds.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "picture/ico.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto image = picture::ReadIcon(bytes);
    if (image && (image->width() < 1 || image->width() > 256 || image->height() < 1 ||
                  image->height() > 256))
        __builtin_trap();
    return 0;
}
