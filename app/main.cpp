#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <thread>

#include "decoder/client.h"
#include "files/location.h"
#include "files/readahead.h"
#include "files/recovery.h"
#include "japanesefont.h"
#include "mainwindow.h"
#include "resources/pictures.h"
#include "sessionend.h"

namespace {

// The current folder with its bytes, as the arguments have theirs (QDir::currentPath reads
// them as UTF-8).
QString CurrentFolder() {
    std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    return cwd ? files::PathFromNative(cwd.get()) : QDir::currentPath();
}

}  // namespace

int main(int argc, char** argv) {
    // fontconfig reads its configuration and font caches (a few milliseconds) on a second
    // thread while Qt connects to the display; the first font Qt asks for then finds it loaded.
    std::thread fontconfig([] { FcInit(); });
    // Past a file-size limit (ulimit -f) a write then fails and the save is reported as failed,
    // instead of the signal ending the program with the drawing.
    std::signal(SIGXFSZ, SIG_IGN);
    // Every argument belongs to the picture's name, "-style=x.bmp" too, so Qt is given none of
    // them to take as its own options; its environment variables still apply.
    int qtArgc = std::min(argc, 1);
    char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    // A stroke repaints a few pixels where the last one did. Through X's shared-memory images
    // Qt must wait for the server (a round trip) before painting over pixels it has sent since
    // it last waited, which nearly every stroke does; sent with the request, the pixels need no
    // wait, and a whole window costs about the same either way. Nothing started later inherits
    // the choice, and a variable the user set is left as it was.
    const bool shmChosen = qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
    if (!shmChosen) qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication qapp(qtArgc, qtArgv);
    if (!shmChosen) qunsetenv("QT_XCB_NO_MITSHM");
    // A picture named here is handed to a decoder of its own at once, which decodes it while the
    // window is built.
    QStringList args;
    for (int i = 1; i < argc; ++i) args.append(files::PathFromNative(argv[i]));
    const QString picture = files::CommandLinePath(args, CurrentFolder());
    if (!picture.isEmpty()) {
        const files::DocumentLocation where = files::SplitPath(picture);
        files::StartReadAhead(where.TgtPath, where.TgtFile);
    }
    fontconfig.join();  // before the first font is asked for
    QApplication::setApplicationName(QStringLiteral("tsubu"));
    QGuiApplication::setDesktopFileName(QStringLiteral(TSUBU_APP_ID));
    // Qt's own buttons and dialogs speak Japanese like the rest; without them, English will do.
    // shell::QtUi loads their texts before its first dialog, as no first frame shows them.

    QApplication::setFont(app::JapaneseFont());
    QApplication::setWindowIcon(resources::Icon(QStringLiteral("app_icon")));

    app::FrmMain w;
    // Unsaved drawings outlive a crash, a kill and the end of the session.
    w.KeepRecoveryCopies(files::RecoveryFolder());
    app::EndWithTheSession(w);
    w.Form_Load(picture);
    w.show();
    const int status = QApplication::exec();
    decoder::EndSpare();
    return status;
}
