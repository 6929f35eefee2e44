/*
 * Runs the editor's Open and Save As dialogs through the given Ui, with fixed titles and filters,
 * and keeps the last chosen path so that Save As can offer it.
 */
#include "shell/comdlg.h"

namespace shell {

namespace {

QString AllFilesFilter() {
    return QStringLiteral("すべてのファイル(*.*)");
}
QString IconFilter() {
    return QStringLiteral("アイコン(*.ico)");
}

}  // namespace

QString ComDlg::ShowOpenDialog(QWidget* window, const QString& initialFolder) {
    const QString path = ui_.OpenFileName(window, QStringLiteral("ファイルを開く"), initialFolder,
                                          {AllFilesFilter()});
    last_file_ = path;
    return path;
}

QString ComDlg::ShowSaveDialog(QWidget* window, const QString& initialFolder) {
    // Save As puts the icon filter before all files; Open offers all files only.
    const QString path = ui_.SaveFileName(window, QStringLiteral("名前を付けて保存"), initialFolder,
                                          last_file_, {IconFilter(), AllFilesFilter()});
    if (!path.isEmpty()) last_file_ = path;
    return path;
}

}  // namespace shell
