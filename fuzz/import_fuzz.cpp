// The whole import on arbitrary bytes: from a file's bytes and name to the canvas. The first
// byte picks the name's extension from the kinds table; the rest is the file.
//
// The pixel budget is small here, so that each decode stays small and the fuzzer explores
// structure rather than memory. Nothing may decode past it: a picture that loads must declare
// no more pixels than the budget, and scripts/fuzz caps every single allocation, so that a
// decoder sizing its buffers by a size the budget missed fails at once.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <cstddef>
#include <cstdint>

#include "editor/icoeditor.h"
#include "files/loadimage.h"
#include "files/location.h"
#include "picture/import.h"
#include "picture/kinds.h"

namespace {

constexpr qint64 kFuzzPixelBudget = qint64(1) << 20;

const QString& Folder() {
    static const QString folder = [] {
        const QString f = QDir::tempPath() +
                          QStringLiteral("/tsubu-fuzz-%1").arg(QCoreApplication::applicationPid());
        QDir().mkpath(f);
        return f;
    }();
    return folder;
}

qint64 Pixels(const QSize& size) {
    return qint64(size.width()) * size.height();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);  // the image plugins need an application
    QImageReader::setAllocationLimit(64);      // megabytes
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const auto kinds = picture::PictureKinds();
    const QString name =
        QStringLiteral("f.") + QLatin1String(kinds[data[0] % kinds.size()].extension);
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QFile out(Folder() + u'/' + name);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    out.write(bytes);
    out.close();

    const std::optional<picture::ImportedPicture> picture =
        files::DecodeImageFile(Folder(), name, nullptr, kFuzzPixelBudget);
    if (!picture) return 0;
    // A bitmap read in strips is never held whole: only its fitted image counts.
    if (picture->fitted) {
        if (picture->image.width() > editor::kCanvasSize ||
            picture->image.height() > editor::kCanvasSize)
            __builtin_trap();
        editor::IcoEditor ed;
        files::PlaceImage(ed, *picture);
        return 0;
    }
    // Past the budget: the picture's own size, what was decoded, or what its headers declare.
    if (Pixels(picture->size) > kFuzzPixelBudget ||
        Pixels(picture->image.size()) > kFuzzPixelBudget)
        __builtin_trap();
    if (!picture->icon) {
        const auto declared = picture::CheckWholePicture(picture::ImageKind(name), bytes);
        if (!declared || declared->Pixels() > kFuzzPixelBudget) __builtin_trap();
    }
    editor::IcoEditor ed;
    files::PlaceImage(ed, *picture);
    return 0;
}
