// Resident memory of the real window (offscreen) after start-up and after 32,767 undo snapshots,
// each taken by a pencil press that changes a pixel, as a long session would.
#include <QApplication>
#include <QFile>
#include <cstdio>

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
    for (int i = 0; i < 32767; ++i) {
        // Alternate the two colours so that every press changes the canvas.
        const int button = (i / 1024) % 2 ? 2 : 1;
        const double x = 12 * (i % 32) + 6, y = 12 * ((i / 32) % 32) + 6;
        w.picEdit_MouseDown(button, 0, x, y);
        w.picEdit_MouseUp(button, 0, x, y);
    }
    QApplication::processEvents();
    const long after = ResidentKiB();
    std::printf("undo_snapshots %d\nrss_start_kib %ld\nrss_after_undo_kib %ld\n",
                int(w.ed.UndoCount), start, after);
    return 0;
}
