// How long a picture takes to reach the canvas: a 24-megapixel photo, a large bitmap, and for
// comparison the bare reduced-size JPEG decode and the full-size one that the reduction avoids.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "editor/icoeditor.h"
#include "files/import.h"
#include "support/photo.h"

namespace {

using testing_support::PhotoLike;

// The pictures, written once per run.
struct Pictures {
    QTemporaryDir dir;
    Pictures() {
        if (!PhotoLike(6000, 4000).save(dir.filePath(QStringLiteral("photo.jpg")), "jpg", 90) ||
            !PhotoLike(2000, 2000).save(dir.filePath(QStringLiteral("large.bmp")), "bmp"))
            std::fprintf(stderr, "could not write the pictures\n");
    }
    static const Pictures& Get() {
        static const Pictures pictures;
        return pictures;
    }
};

void Import(benchmark::State& state, const QString& name) {
    const Pictures& p = Pictures::Get();
    editor::IcoEditor ed;
    for (auto _ : state) {
        ed.picTarget.Cls();
        if (!files::LoadImageFile(ed, p.dir.path(), name)) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(ed.picTarget.Pixels().constBits());
    }
}

void BM_ImportJpeg6000x4000(benchmark::State& state) {
    Import(state, QStringLiteral("photo.jpg"));
}
void BM_ImportBmp2000x2000(benchmark::State& state) {
    Import(state, QStringLiteral("large.bmp"));
}

// QImageReader alone, at the same reduced size the import asks for.
void BM_BareScaledJpegDecode(benchmark::State& state) {
    const QString path = Pictures::Get().dir.filePath(QStringLiteral("photo.jpg"));
    for (auto _ : state) {
        QImageReader reader(path);
        const QSize size = reader.size();
        const double k = double(files::kJpegDecodeSide) / std::max(size.width(), size.height());
        reader.setScaledSize(QSize(int(size.width() * k + 0.5), int(size.height() * k + 0.5)));
        QImage image = reader.read();
        if (image.isNull()) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The full-size decode that the reduced one avoids (96 MB, just under the reader's limit).
void BM_BareFullJpegDecode(benchmark::State& state) {
    const QString path = Pictures::Get().dir.filePath(QStringLiteral("photo.jpg"));
    for (auto _ : state) {
        QImageReader reader(path);
        QImage image = reader.read();
        if (image.isNull()) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image.constBits());
    }
}

}  // namespace

BENCHMARK(BM_ImportJpeg6000x4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportBmp2000x2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareScaledJpegDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFullJpegDecode)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
