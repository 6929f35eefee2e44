#include "filecommands.h"

#include <QFileInfo>

#include "editor/color.h"
#include "editor/undo.h"
#include "files/icowriter.h"
#include "files/location.h"
#include "shell/winpath.h"

namespace app {

namespace {

QString DesktopOf(const FileContext& c) {
    return c.desktop ? c.desktop() : shell::GetDesktopPath();
}

// Where the file dialogs start: the document's folder, else the desktop.
QString StartFolder(const FileContext& c) {
    return c.TgtPath.isEmpty() ? DesktopOf(c) : c.TgtPath;
}

// Before replacing a file the user did not name in a dialog. Any entry counts, dot-files
// included: a hidden file is still a file the user would lose.
bool MayWrite(FileContext& c, const QString& folder, const QString& name) {
    if (!QFileInfo::exists(files::JoinPath(folder, name))) return true;
    return c.ui.AskYesNo(c.window, name + QStringLiteral(" 上書きします。よろしいですか？"));
}

// Writes the canvas to the document's location. Only a completed write empties the history and
// clears Modified; a failed one is told to the user and leaves both, so nothing is lost.
SaveResult WriteDocument(FileContext& c) {
    const QString path = files::JoinPath(c.TgtPath, c.TgtFile);
    QString reason;
    if (!files::SaveIcon(path, c.ed.picTarget.Image(), editor::ToQRgb(c.ed.TransColor), &reason)) {
        c.ui.Tell(c.window, c.TgtFile + QStringLiteral(" を保存できません。\n") + reason);
        return SaveResult::Failed;
    }
    editor::ResetUndo(c.ed);
    c.Modified = false;
    return SaveResult::Saved;
}

}  // namespace

bool OpenFile(FileContext& c) {
    if (!AskSaveChanges(c)) return false;
    const QString path = c.comdlg.ShowOpenDialog(c.window, StartFolder(c));
    if (path.isEmpty()) return false;
    if (!c.load(path)) return false;
    // An opened picture is a new start: there is nothing to go back to.
    editor::ResetUndo(c.ed);
    return true;
}

SaveResult FileSaveAs(FileContext& c) {
    if (c.TgtFile.isEmpty()) return SaveAs(c);
    // Cut at the first dot, so "my.icon.bmp" becomes "my.ico". The new name stays even when the
    // user then declines: the document is an icon from now on.
    const qsizetype dot = c.TgtFile.indexOf(u'.');
    c.TgtFile = (dot < 0 ? c.TgtFile : c.TgtFile.left(dot)) + QStringLiteral(".ico");
    if (c.TgtPath.isEmpty()) c.TgtPath = DesktopOf(c);
    if (!MayWrite(c, c.TgtPath, c.TgtFile)) return SaveResult::Declined;
    return WriteDocument(c);
}

SaveResult SaveAs(FileContext& c) {
    for (;;) {
        const QString path = c.comdlg.ShowSaveDialog(c.window, StartFolder(c));
        if (path.isEmpty()) return SaveResult::Declined;
        files::DocumentLocation loc = files::SplitPath(path);
        if (!loc.TgtFile.contains(u'.')) {
            loc.TgtFile += QStringLiteral(".ico");
            // The dialog's own overwrite prompt was about the name without ".ico". No means "not
            // that file", so the user chooses again; the document keeps its name meanwhile.
            if (!MayWrite(c, loc.TgtPath, loc.TgtFile)) continue;
        }
        c.TgtPath = loc.TgtPath;
        c.TgtFile = loc.TgtFile;
        return WriteDocument(c);
    }
}

bool AskSaveChanges(FileContext& c) {
    if (!c.Modified) return true;
    if (!c.ui.AskYesNo(c.window, QStringLiteral("変更があります。保存しますか？"))) return true;
    return SaveAs(c) != SaveResult::Failed;
}

}  // namespace app
