#pragma once

// Whole files as bytes, for tests that check what was or was not written.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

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

// The same by a name's bytes, which need not be UTF-8 (QFile would write '?' for those that are
// not).
inline void WriteNamedBytes(const QByteArray& name, const QByteArray& bytes = kOldBytes) {
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << name.toStdString();
    ASSERT_EQ(::write(fd, bytes.constData(), std::size_t(bytes.size())), bytes.size());
    ::close(fd);
}

inline QByteArray ReadNamedBytes(const QByteArray& name) {
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    QByteArray bytes;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, n);
    ::close(fd);
    return bytes;
}

}  // namespace testing_support
