// The INI reader and writer on arbitrary file contents: a write keeps the file readable and the
// value it wrote comes back.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "settings/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray content =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)settings::IniValue(content, QStringLiteral("Windows"), QStringLiteral("Main"));
    const auto updated = settings::IniWithValue(content, QStringLiteral("Windows"),
                                                QStringLiteral("Main"), QStringLiteral("1,2,3,4"));
    if (!updated) __builtin_trap();  // these names and this value can always be stored
    if (settings::IniValue(*updated, QStringLiteral("Windows"), QStringLiteral("Main")) !=
        QStringLiteral("1,2,3,4"))
        __builtin_trap();
    return 0;
}
