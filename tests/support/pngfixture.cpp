#include "support/pngfixture.h"

#include "support/pictures.h"

namespace picture_test {

QByteArray PngDeclaring(quint32 width, quint32 height, int depth, int colourType) {
    QByteArray png = testing_support::Encoded(testing_support::Solid(2, 2, 0xff102030u), "png");
    for (int i = 0; i < 4; ++i) {  // big-endian, as PNG writes numbers
        png[16 + i] = char(width >> (24 - 8 * i));
        png[20 + i] = char(height >> (24 - 8 * i));
    }
    if (depth) png[24] = char(depth);
    if (colourType >= 0) png[25] = char(colourType);
    // CRC-32 of the chunk type and data (bytes 12 to 28), big-endian after them.
    quint32 crc = 0xffffffffu;
    for (int i = 12; i < 29; ++i) {
        crc ^= quint8(png[i]);
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xedb88320u : crc >> 1;
    }
    crc ^= 0xffffffffu;
    for (int i = 0; i < 4; ++i) png[29 + i] = char(crc >> (24 - 8 * i));
    return png;
}

}  // namespace picture_test
