// The program's own main(), compiled in as TsubuMain, with a look at what it started: once its
// event loop runs, the probe prints the platform, the document and the middle canvas pixel, one
// "name=value" line each (and, when asked, how saving the canvas went), with what start-up read
// that the first frame does not need, and ends the run. startup_test.cpp runs it with real
// command lines.
#include <QApplication>
#include <QThread>
#include <QTimer>
#include <cstdio>

#include "app/decodewait.h"
#include "editor/color.h"
#include "files/saveicon.h"
#include "resources/pictures.h"
#include "settings/ini.h"
#include "window_probe.h"

int TsubuMain(int argc, char** argv);

namespace {

// Counts the translators installed into the application: each sends it a LanguageChange.
class LanguageChanges : public QObject {
  public:
    int count = 0;

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::LanguageChange) ++count;
        return false;
    }
};
LanguageChanges* languageChanges = nullptr;

void Print(const char* name, const QString& value) {
    std::printf("%s=%s\n", name, value.toUtf8().constData());
}

void Report() {
    Print("platform", QGuiApplication::platformName());
    Print("svg_reads", QString::number(resources::SvgWork()));
    Print("translations_loaded", QString::number(languageChanges->count));
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (const auto* w = qobject_cast<app::FrmMain*>(top)) {
            const files::Document& doc = app::FrmMainProbe::DocumentOf(*w);
            Print("TgtPath", doc.TgtPath);
            Print("TgtFile", doc.TgtFile);
            Print("pixel", QString::number(doc.ed.picTarget.Point(16, 16), 16));
            // The canvas written as Save writes it, under whatever limits the program runs with.
            const QString savePath = qEnvironmentVariable("TSUBU_PROBE_SAVE");
            if (!savePath.isEmpty()) {
                QString error;
                const bool saved = files::SaveIcon(savePath, doc.ed.picTarget.Image(),
                                                   editor::ToQRgb(doc.ed.TransColor), &error);
                Print("save", saved ? QStringLiteral("ok") : error);
            }
        }
    }
    std::fflush(stdout);
}

// Waits for the event loop itself: start-up lets pending events run while it loads, and while
// the picture named decodes.
void ReportOnceRunning() {
    QTimer::singleShot(0, [] {
        if (QThread::currentThread()->loopLevel() == 0 || app::Waiting())
            return ReportOnceRunning();
        Report();
        QCoreApplication::exit(0);
    });
}

// Runs as the application object is made, before main() reads the settings.
void Watch() {
    settings::SetIniPathForTesting(qEnvironmentVariable("TSUBU_PROBE_INI"));
    languageChanges = new LanguageChanges;
    QCoreApplication::instance()->installEventFilter(languageChanges);
    ReportOnceRunning();
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Watch)

int main(int argc, char** argv) {
    return TsubuMain(argc, argv);
}
