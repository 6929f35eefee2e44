#include <QApplication>
#include <QDir>
#include <algorithm>

#include "files/location.h"
#include "japanesefont.h"
#include "mainwindow.h"
#include "resources/pictures.h"

int main(int argc, char** argv) {
    // Every argument belongs to the picture's name, "-style=x.bmp" too, so Qt is given none of
    // them to take as its own options; its environment variables still apply.
    int qtArgc = std::min(argc, 1);
    char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    QApplication qapp(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("tsubu"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tsubu"));
    // Qt's own buttons and dialogs speak Japanese like the rest; without them, English will do.
    // shell::QtUi loads their texts before its first dialog, as no first frame shows them.

    // Meiryo where it exists, then Japanese families, so that Chinese glyph shapes never win.
    QApplication::setFont(app::JapaneseFont());
    QApplication::setWindowIcon(resources::Icon(QStringLiteral("app_icon")));

    app::FrmMain w;
    QStringList args;
    for (int i = 1; i < argc; ++i) args.append(QString::fromLocal8Bit(argv[i]));
    w.Form_Load(files::CommandLinePath(args, QDir::currentPath()));
    w.show();
    return QApplication::exec();
}
