#pragma once

#include <QSize>
#include <ostream>

// Lets test parameters and failures print sizes as wxh rather than as raw bytes. GoogleTest
// finds it by the argument's namespace (Qt's); every file of a test program that prints a size
// must include it, or the program may print some sizes without it.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QSize& size, std::ostream* os) {
    *os << size.width() << "x" << size.height();
}
QT_END_NAMESPACE
