// How long a picture takes to reach the canvas: a 24-megapixel photo, a large bitmap, and for
// comparison the bare reduced-size JPEG decode and the full-size one that the reduction avoids.
// The photo and a 32x32 icon also through the decoder process, as the editor opens them, beside
// the same import in this process: what the confinement costs.
// Then files of at most 1 MB that once took seconds, whose goal is well under one: an icon
// whose PNG entry carries a thousand compressed text chunks, and RLE bitmaps that declare a
// billion pixels.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <thread>

#include "decoder/client.h"
#include "editor/icoeditor.h"
#include "files/loadimage.h"
#include "picture/icowriter.h"
#include "picture/import.h"
#include "support/photo.h"
#include "support/slowfiles.h"

namespace {

using testing_support::PhotoLike;

// The pictures, written once per run.
struct Pictures {
    QTemporaryDir dir;
    Pictures() {
        if (!PhotoLike(6000, 4000).save(dir.filePath(QStringLiteral("photo.jpg")), "jpg", 90) ||
            !PhotoLike(2000, 2000).save(dir.filePath(QStringLiteral("large.bmp")), "bmp") ||
            !Write(QStringLiteral("texts.ico"), IconWithTextChunks()) ||
            !Write(QStringLiteral("icon.ico"),
                   picture::EncodeIcon(PhotoLike(32, 32), qRgb(191, 205, 219))) ||
            !Write(QStringLiteral("tall.bmp"), BillionRows()) ||
            !Write(QStringLiteral("sparse.bmp"), SparseRows()))
            std::fprintf(stderr, "could not write the pictures\n");
    }
    bool Write(const QString& name, const QByteArray& bytes) const {
        QFile file(dir.filePath(name));
        return bytes.size() <= 1'000'000 && file.open(QIODevice::WriteOnly) &&
               file.write(bytes) == bytes.size();
    }
    // A 32x32 PNG entry with as many text chunks that inflate to 1 MB each as fit in 1 MB.
    static QByteArray IconWithTextChunks() {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        PhotoLike(32, 32).save(&buffer, "png");
        const QByteArray text = testing_support::PngCompressedText(1'000'000);
        const qsizetype room = 1'000'000 - 22 - png.size() - qsizetype(sizeof "trailing bytes");
        png = testing_support::PngWithChunks(png, text.repeated(room / text.size()));
        QByteArray icon("\0\0\1\0\1\0\x20\x20\0\0\1\0\x20\0", 14);
        for (const quint32 v : {quint32(png.size()), quint32(22)}) {
            for (int i = 0; i < 4; ++i) icon += char(v >> (8 * i) & 0xff);
        }
        return icon + png;
    }
    // 1 x 1,000,000,000 pixels: a dot, jumps down 255 rows at a time, the end.
    static QByteArray BillionRows() {
        QByteArray codes("\1\1\0\0", 4);
        codes += QByteArray("\0\2\0\xff", 4).repeated(200);
        codes += QByteArray("\0\1", 2);
        return testing_support::RleBitmapFile(1, 1'000'000'000, false,
                                              {qRgb(10, 120, 200), qRgb(255, 255, 0)}, codes);
    }
    // 4000 x 250,000 pixels (a billion) and a megabyte of codes: nearly every row a dot and its
    // end.
    static QByteArray SparseRows() {
        const QByteArray codes =
            QByteArray("\1\1\0\0", 4).repeated(249'900) + QByteArray("\0\1", 2);
        return testing_support::RleBitmapFile(4000, 250'000, false,
                                              {qRgb(10, 120, 200), qRgb(255, 255, 0)}, codes);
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

// As the editor opens a file: its decoder started ahead of need (outside the timing, and given
// the time to load and confine itself), then the file opened, handed over, decoded, answered
// and placed. A fixed number of iterations: each waits for its spare outside the timing.
void ThroughDecoder(benchmark::State& state, const QString& name) {
    const Pictures& p = Pictures::Get();
    editor::IcoEditor ed;
    for (auto _ : state) {
        state.PauseTiming();
        decoder::StartSpare();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ed.picTarget.Cls();
        state.ResumeTiming();
        std::unique_ptr<decoder::Job> job = files::StartDecodeImageFile(p.dir.path(), name);
        const decoder::Answer answer =
            job ? decoder::WaitFor(*job) : decoder::Answer{std::nullopt, {}};
        if (!answer.picture) {
            state.SkipWithError("load failed");
            break;
        }
        files::PlaceImage(ed, *answer.picture);
        benchmark::DoNotOptimize(ed.picTarget.Pixels().constBits());
    }
}

void BM_DecoderJpeg6000x4000(benchmark::State& state) {
    ThroughDecoder(state, QStringLiteral("photo.jpg"));
}
void BM_ImportIcon32(benchmark::State& state) {
    Import(state, QStringLiteral("icon.ico"));
}
void BM_DecoderIcon32(benchmark::State& state) {
    ThroughDecoder(state, QStringLiteral("icon.ico"));
}

void BM_ImportJpeg6000x4000(benchmark::State& state) {
    Import(state, QStringLiteral("photo.jpg"));
}
void BM_ImportBmp2000x2000(benchmark::State& state) {
    Import(state, QStringLiteral("large.bmp"));
}

void BM_ImportIconWithTextChunks(benchmark::State& state) {
    Import(state, QStringLiteral("texts.ico"));
}
void BM_ImportRleBillionRows(benchmark::State& state) {
    Import(state, QStringLiteral("tall.bmp"));
}
void BM_ImportRleBillionPixelsADotARow(benchmark::State& state) {
    Import(state, QStringLiteral("sparse.bmp"));
}

// QImageReader alone, at the reduced size the import asks for: the decoder's own output at 1/8
// (750x500, which Qt gives as it comes).
void BM_BareScaledJpegDecode(benchmark::State& state) {
    const QString path = Pictures::Get().dir.filePath(QStringLiteral("photo.jpg"));
    for (auto _ : state) {
        QImageReader reader(path);
        const QSize size = reader.size();
        reader.setScaledSize(QSize((size.width() + 7) / 8, (size.height() + 7) / 8));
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
BENCHMARK(BM_DecoderJpeg6000x4000)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ImportIcon32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecoderIcon32)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ImportBmp2000x2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareScaledJpegDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFullJpegDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportIconWithTextChunks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportRleBillionRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportRleBillionPixelsADotARow)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    decoder::SetProgram(QStringLiteral(TSUBU_BENCH_DECODER));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
