// The edit view's hot paths, measured with the view shown as the user sees it: the real window
// on the offscreen platform, each step followed by the view's repaint.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include "editor/editview.h"
#include "editor/tools.h"
#include "files/icowriter.h"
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

// The floor: filling the framed view once.
void BM_FillView(benchmark::State& state) {
    QImage view(386, 386, QImage::Format_RGB32);
    int i = 0;
    for (auto _ : state) {
        view.fill(qRgb(i & 255, 0, 0));
        benchmark::DoNotOptimize(view.bits());
        ++i;
    }
}
BENCHMARK(BM_FillView);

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

// A full repaint of the view from the canvas, then shown.
void BM_RedrawEdit(benchmark::State& state) {
    app::FrmMainProbe& w = Window();
    for (auto _ : state) {
        editor::RedrawEdit(w.ed);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_RedrawEdit);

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

void BM_RedrawEditCoreOnly(benchmark::State& state) {
    editor::IcoEditor ed;
    for (auto _ : state) editor::RedrawEdit(ed);
}
BENCHMARK(BM_RedrawEditCoreOnly);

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

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
