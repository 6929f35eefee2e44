// The edit view's hot paths, measured with the view shown as the user sees it: the real window
// on the offscreen platform, each step followed by the view's repaint.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "editor/editview.h"
#include "editor/tools.h"
#include "editor/undo.h"
#include "files/saveicon.h"
#include "session.h"
#include "tests/app/window_probe.h"

namespace {

app::FrmMainProbe& Window() {
    static app::FrmMainProbe* w = [] {
        auto* win = new app::FrmMainProbe;
        win->Form_Load(QString());
        win->show();
        QApplication::processEvents();
        return win;
    }();
    return *w;
}

// The framed view's pixels at `offset` bytes past a 64-byte boundary. Where malloc puts a
// picture of this size depends on what was allocated before it, and the fill's vector stores
// cost nearly twice as much 16 bytes off the boundary as on it: the floor's place is fixed
// here, so that it is the same from one build and one run to the next.
struct PlacedView {
    explicit PlacedView(int offset)
        : memory(static_cast<uchar*>(std::aligned_alloc(64, kBytes)), std::free),
          image(memory.get() + offset, kSide, kSide, kSide * 4, QImage::Format_RGB32) {
        image.fill(Qt::white);
    }
    static constexpr int kSide = 386;
    // Room for the offset, rounded up to whole 64-byte blocks as aligned_alloc asks.
    static constexpr std::size_t kBytes = (std::size_t(kSide) * kSide * 4 + 64 + 63) / 64 * 64;
    std::unique_ptr<uchar, decltype(&std::free)> memory;
    QImage image;
};

void FillView(benchmark::State& state, int offset) {
    PlacedView view(offset);
    int i = 0;
    for (auto _ : state) {
        view.image.fill(qRgb(i & 255, 0, 0));
        benchmark::DoNotOptimize(view.image.bits());
        ++i;
    }
}

// The floor: filling the framed view once.
void BM_FillView(benchmark::State& state) {
    FillView(state, 0);
}
BENCHMARK(BM_FillView);

// The same 16 bytes off the boundary, as malloc may place it.
void BM_FillViewOffBoundary(benchmark::State& state) {
    FillView(state, 16);
}
BENCHMARK(BM_FillViewOffBoundary);

// Copying the framed view once into a picture of the window's size at the view's place: what
// any showing of the whole view through Qt's raster backing store costs at the least.
void BM_CopyViewIntoWindow(benchmark::State& state) {
    app::FrmMainProbe& w = Window();
    const PlacedView view(0);
    QImage window(w.size(), QImage::Format_RGB32);
    window.fill(Qt::white);
    const QPoint at = w.picEdit->mapTo(&w, QPoint(0, 0));
    for (auto _ : state) {
        QPainter p(&window);
        p.drawImage(at, view.image);
    }
}
BENCHMARK(BM_CopyViewIntoWindow);

// Each press takes a snapshot; a history at the most the count holds is a different case
// (UndoPush below), so it is emptied first, outside the timing.
void EmptyHistoryWhenFull(benchmark::State& state, editor::IcoEditor& ed) {
    if (ed.UndoCount < 32000) return;
    state.PauseTiming();
    editor::ResetUndo(ed);
    state.ResumeTiming();
}

// One move of a pencil stroke: the replayed press paints a cell and a canvas pixel and redraws
// the grid; then the view is repainted.
void BM_PencilDragEvent(benchmark::State& state) {
    app::FrmMainProbe& w = Window();
    w.ed.ToolNo = 1;
    w.picEdit_MouseDown(1, 0, 6, 6);
    int i = 0;
    for (auto _ : state) {
        // Alternating colours, so that every move really changes a cell.
        const int button = (i / 1024) % 2 ? 2 : 1;
        const double x = 12 * (i % 32) + 6, y = 12 * ((i / 32) % 32) + 6;
        w.picEdit_MouseMove(button, 0, x, y);
        QApplication::processEvents();  // paints what the move changed
        ++i;
    }
    w.picEdit_MouseUp(1, 0, 6, 6);
}
BENCHMARK(BM_PencilDragEvent);

// A pencil press and its release, each in another cell than the last: the snapshot, the cell
// and its canvas pixel painted, the grid mended; then the view is repainted. The history is
// emptied, outside the timing, before it fills.
void BM_PencilPressEvent(benchmark::State& state) {
    app::FrmMainProbe& w = Window();
    w.ed.ToolNo = 1;
    editor::ResetUndo(w.ed);
    int i = 0;
    for (auto _ : state) {
        EmptyHistoryWhenFull(state, w.ed);
        const int button = (i / 1024) % 2 ? 2 : 1;
        const double x = 12 * (i % 32) + 6, y = 12 * ((i / 32) % 32) + 6;
        w.picEdit_MouseDown(button, 0, x, y);
        w.picEdit_MouseUp(button, 0, x, y);
        QApplication::processEvents();  // paints what the press changed
        ++i;
    }
    editor::ResetUndo(w.ed);
}
BENCHMARK(BM_PencilPressEvent);

// A full repaint of the view from the canvas, then shown. The canvas is as the last stroke
// left it, so nothing on the view changes and nothing needs showing.
void BM_RedrawEdit(benchmark::State& state) {
    app::FrmMainProbe& w = Window();
    for (auto _ : state) {
        editor::RedrawEdit(w.ed);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_RedrawEdit);

// Two canvases that differ in every pixel: a repaint after switching changes every cell, as
// after an undo, a transform or a load.
const QImage& Canvas(int which) {
    static const std::array<QImage, 2> canvases = [] {
        QImage a(32, 32, QImage::Format_RGB32), b(32, 32, QImage::Format_RGB32);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                a.setPixel(x, y, qRgb(x * 8, y * 8, 77));
                b.setPixel(x, y, qRgb(255 - x * 8, 128, y * 8 + 1));
            }
        }
        return std::array<QImage, 2>{a, b};
    }();
    return canvases[which & 1];
}

// The whole canvas changes, then the view is repainted from it and both are shown.
void BM_RedrawEditNewCanvas(benchmark::State& state) {
    app::FrmMainProbe& w = Window();
    int i = 0;
    for (auto _ : state) {
        w.ed.picTarget.SetPicture(Canvas(i++));
        editor::RedrawEdit(w.ed);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_RedrawEditNewCanvas);

// What showing the whole view costs with nothing drawn: the part of a full repaint that is Qt's.
void BM_ShowWholeView(benchmark::State& state) {
    app::FrmMainProbe& w = Window();
    for (auto _ : state) {
        w.picEdit->update();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ShowWholeView);

// The same two without the widget, to tell drawing from showing.
void BM_PencilDragEventCoreOnly(benchmark::State& state) {
    editor::IcoEditor ed;
    bool modified = false;
    const editor::ToolEnv env{0, 0xffffff, &modified};
    int i = 0;
    for (auto _ : state) {
        const int button = (i / 1024) % 2 ? 2 : 1;
        editor::EditMouseMove(ed, env, button, 0, 12 * (i % 32) + 6, 12 * ((i / 32) % 32) + 6);
        ++i;
    }
}
BENCHMARK(BM_PencilDragEventCoreOnly);

void BM_PencilPressEventCoreOnly(benchmark::State& state) {
    editor::IcoEditor ed;
    bool modified = false;
    const editor::ToolEnv env{0, 0xffffff, &modified};
    int i = 0;
    for (auto _ : state) {
        EmptyHistoryWhenFull(state, ed);
        const int button = (i / 1024) % 2 ? 2 : 1;
        const double x = 12 * (i % 32) + 6, y = 12 * ((i / 32) % 32) + 6;
        editor::EditMouseDown(ed, env, button, 0, x, y);
        editor::EditMouseUp(ed, env, button, 0, x, y);
        ++i;
    }
}
BENCHMARK(BM_PencilPressEventCoreOnly);

void BM_RedrawEditCoreOnly(benchmark::State& state) {
    editor::IcoEditor ed;
    for (auto _ : state) editor::RedrawEdit(ed);
}
BENCHMARK(BM_RedrawEditCoreOnly);

void BM_RedrawEditNewCanvasCoreOnly(benchmark::State& state) {
    editor::IcoEditor ed;
    int i = 0;
    for (auto _ : state) {
        ed.picTarget.SetPicture(Canvas(i++));
        editor::RedrawEdit(ed);
    }
}
BENCHMARK(BM_RedrawEditNewCanvasCoreOnly);

// Writing the canvas as an icon file, replaced in one step.
void BM_SaveIcon(benchmark::State& state) {
    editor::IcoEditor ed;
    for (int i = 0; i < 32; ++i) ed.picTarget.PSet(i, i, editor::RGB(i * 8, 0, 0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.ico"));
    for (auto _ : state) {
        if (!files::SaveIcon(path, ed.picTarget.Image(), editor::ToQRgb(ed.TransColor)))
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveIcon);

// Undo, on the editor alone, over the strokes of a drawing session: the most snapshots the
// history counts, each after a stroke of a few cells.
std::vector<bench::Stroke> SessionStrokes() {
    bench::Session session;
    std::vector<bench::Stroke> strokes(32767);
    for (bench::Stroke& s : strokes) s = session.Next();
    return strokes;
}

void Paint(editor::IcoEditor& ed, const bench::Stroke& s) {
    for (const QPoint cell : s.cells) ed.picTarget.PSet(cell.x(), cell.y(), s.colour);
}

// A snapshot after each stroke; painting the stroke's few pixels is inside the timing.
void BM_UndoPush(benchmark::State& state) {
    const std::vector<bench::Stroke> strokes = SessionStrokes();
    editor::IcoEditor ed;
    std::size_t i = 0;
    for (auto _ : state) {
        if (i == strokes.size()) {
            state.PauseTiming();
            editor::ResetUndo(ed);
            i = 0;
            state.ResumeTiming();
        }
        Paint(ed, strokes[i++]);
        editor::PushUndo(ed);
    }
}
BENCHMARK(BM_UndoPush);

void FillHistory(editor::IcoEditor& ed, const std::vector<bench::Stroke>& strokes) {
    for (const bench::Stroke& s : strokes) {
        Paint(ed, s);
        editor::PushUndo(ed);
    }
}

// Pops empty the history in the end; it is filled again outside the timing.
void RefillWhenEmpty(benchmark::State& state, editor::IcoEditor& ed,
                     const std::vector<bench::Stroke>& strokes) {
    if (ed.UndoCount != 0) return;
    state.PauseTiming();
    FillHistory(ed, strokes);
    state.ResumeTiming();
}

// PopUndo's own work from a full history: the newest snapshot put back on the canvas and its
// slot removed, as PopUndo does it, less the view repaint (RedrawEdit, measured above).
void BM_UndoPop(benchmark::State& state) {
    const std::vector<bench::Stroke> strokes = SessionStrokes();
    editor::IcoEditor ed;
    FillHistory(ed, strokes);
    for (auto _ : state) {
        RefillWhenEmpty(state, ed, strokes);
        const int slot = ed.UndoCount - 1;
        ed.UndoCount = std::int16_t(slot);
        if (const std::optional<QImage> snapshot = ed.picUndo.Picture(slot))
            ed.picTarget.SetPicture(*snapshot);
        ed.picUndo.Remove(slot);
    }
}
BENCHMARK(BM_UndoPop);

// The whole PopUndo, view repaint included.
void BM_PopUndo(benchmark::State& state) {
    const std::vector<bench::Stroke> strokes = SessionStrokes();
    editor::IcoEditor ed;
    FillHistory(ed, strokes);
    for (auto _ : state) {
        RefillWhenEmpty(state, ed, strokes);
        editor::PopUndo(ed);
    }
}
BENCHMARK(BM_PopUndo);

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
