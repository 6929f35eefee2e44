#pragma once

// File names as another system writes them: bytes that are not UTF-8, as a Windows archive or an
// old disk leaves them. Each is a picture's name (a bitmap), and how the program shows it.

#include <QByteArray>

namespace testing_support {

struct ByteName {
    const char* what;
    QByteArray name;       // the bytes; the part before the first '.' is the stem
    const char16_t* stem;  // the stem as shown, each byte that is not UTF-8 as U+FFFD
};

inline const ByteName kByteNames[] = {
    {"Shift_JIS", "\x83\x65\x83\x58\x83\x67.bmp", u"\ufffde\ufffdX\ufffdg"},  // テスト.bmp
    {"Latin-1", "caf\xe9.bmp", u"caf\ufffd"},
    {"an invalid sequence", "\xff\xfe\xc0\xaf.bmp", u"\ufffd\ufffd\ufffd\ufffd"},
};

}  // namespace testing_support
