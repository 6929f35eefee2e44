#include <QApplication>
#include <QDir>
#include <QFont>

#include "files/location.h"
#include "mainwindow.h"
#include "resources/pictures.h"
#include "shell/qtui.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tsubu"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tsubu"));
    // Qt's own buttons and dialogs speak Japanese like the rest; without them, English will do.
    shell::LoadQtTranslations();

    // Meiryo where it exists, then Japanese families, so that Chinese glyph shapes never win.
    QFont font(QStringLiteral("メイリオ"));
    font.setFamilies({QStringLiteral("メイリオ"), QStringLiteral("Noto Sans CJK JP"),
                      QStringLiteral("IPAexGothic"), QStringLiteral("IPAGothic")});
    font.setPointSizeF(9.17);
    QApplication::setFont(font);
    QApplication::setWindowIcon(resources::Icon(QStringLiteral("app_icon")));

    app::FrmMain w;
    w.Form_Load(files::CommandLinePath(QApplication::arguments().mid(1), QDir::currentPath()));
    w.show();
    return QApplication::exec();
}
