// Resident memory of the real window (offscreen) after start-up and after 32,767 undo snapshots,
// each taken by a short pencil stroke of a drawing session (bench/session.h).
#include <QApplication>
#include <QFile>
#include <cstdio>

#include "session.h"
#include "tests/app/window_probe.h"

namespace {

long ResidentKiB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app::FrmMainProbe w;
    w.Form_Load(QString());
    w.show();
    QApplication::processEvents();
    const long start = ResidentKiB();
    bench::Session session;
    for (int i = 0; i < 32767; ++i) {
        const bench::Stroke stroke = session.Next();
        w.picLeft->SetBackColor(stroke.colour);
        const std::vector<QPoint>& cells = stroke.cells;
        const auto x = [](QPoint c) { return 12.0 * c.x() + 6; };
        const auto y = [](QPoint c) { return 12.0 * c.y() + 6; };
        w.picEdit_MouseDown(1, 0, x(cells.front()), y(cells.front()));
        for (std::size_t k = 1; k < cells.size(); ++k)
            w.picEdit_MouseMove(1, 0, x(cells[k]), y(cells[k]));
        w.picEdit_MouseUp(1, 0, x(cells.back()), y(cells.back()));
        // The window paints between strokes, as it does for a user; without an event loop the
        // posted events would pile up and count as memory no session holds.
        QApplication::processEvents();
    }
    QApplication::processEvents();
    const long after = ResidentKiB();
    std::printf("undo_snapshots %d\nrss_start_kib %ld\nrss_after_undo_kib %ld\n",
                int(w.ed.UndoCount), start, after);
    return 0;
}
