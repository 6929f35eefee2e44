// The whole import on arbitrary bytes: from a file's bytes and name to the canvas. The first
// byte picks the name's extension; the rest is the file.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <cstddef>
#include <cstdint>

#include "editor/icoeditor.h"
#include "files/import.h"

namespace {

const QString& Folder() {
    static const QString folder = [] {
        const QString f = QDir::tempPath() +
                          QStringLiteral("/tsubu-fuzz-%1").arg(QCoreApplication::applicationPid());
        QDir().mkpath(f);
        return f;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);  // the image plugins need an application
    // Keep each decode small, so that the fuzzer explores structure rather than memory.
    QImageReader::setAllocationLimit(64);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static const char* kNames[] = {"f.ico", "f.bmp", "f.jpg", "f.gif"};
    const QString name = QString::fromLatin1(kNames[data[0] % 4]);
    QFile out(Folder() + u'/' + name);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    out.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    out.close();
    editor::IcoEditor ed;
    const QImage before = ed.picTarget.Image();
    if (!files::LoadImageFile(ed, Folder(), name) && ed.picTarget.Image() != before)
        __builtin_trap();  // a failed load must leave the canvas alone
    return 0;
}
