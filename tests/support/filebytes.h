#pragma once

// Whole files as bytes, for tests that check what was or was not written.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

namespace testing_support {

// What stood in a file before: no icon, so a test sees whether it was written over.
inline const QByteArray kOldBytes = "not an icon: the file that was there before";

inline void WriteBytes(const QString& path, const QByteArray& bytes = kOldBytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// Empty when the file cannot be read.
inline QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

}  // namespace testing_support
