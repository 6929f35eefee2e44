#include "document.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <optional>

#include "editor/color.h"
#include "editor/undo.h"
#include "files/loadimage.h"
#include "files/location.h"
#include "files/readahead.h"
#include "files/saveicon.h"
#include "picture/ico.h"
#include "picture/icowriter.h"

namespace files {

using picture::ImportedPicture;

namespace {

// Where the file dialogs start: the document's folder, else the desktop.
QString StartFolder(const Document& doc, const DocumentEnv& env) {
    return doc.TgtPath.isEmpty() ? env.desktop() : doc.TgtPath;
}

// Before replacing a file the user did not name in a dialog. Any regular file counts, dot-files
// included: a hidden file is still a file the user would lose. Anything else of that name (a
// folder, a link to one, a FIFO) cannot be replaced by the icon, so nobody is asked: the write
// that follows refuses it at once and says why.
bool MayWrite(DocumentEnv& env, const QString& folder, const QString& name) {
    struct stat target;
    if (::stat(NativePath(JoinPath(folder, name)).constData(), &target) != 0 ||
        !S_ISREG(target.st_mode))
        return true;
    return env.ui.AskYesNo(env.window,
                           DisplayName(name) + QStringLiteral(" 上書きします。よろしいですか？"));
}

// Writes the canvas to the document's location. Only a completed write empties the history and
// clears Modified; a failed one is told to the user and leaves both, so nothing is lost.
SaveResult WriteDocument(Document& doc, DocumentEnv& env) {
    const QString path = JoinPath(doc.TgtPath, doc.TgtFile);
    QString reason;
    if (!SaveIcon(path, doc.ed.picTarget.Image(), editor::ToQRgb(doc.ed.TransColor), &reason)) {
        env.ui.Tell(env.window,
                    DisplayName(doc.TgtFile) + QStringLiteral(" を保存できません。\n") + reason);
        return SaveResult::Failed;
    }
    editor::ResetUndo(doc.ed);
    doc.Modified = false;
    return SaveResult::Saved;
}

// A file dialog shows names as Qt reads them, each byte that is not UTF-8 as U+FFFD, and returns
// the path as shown. Each part of it that holds one is found again among the entries of its
// folder that Qt reads the same way; when there is exactly one, the path takes its bytes. A part
// that matches none (a new name typed in Save As) stays as given.
QString FindNamesAsStored(const QString& shown) {
    if (!shown.contains(QChar::ReplacementCharacter) || !shown.startsWith(u'/')) return shown;
    QString found;
    for (const QString& part : shown.split(u'/', Qt::SkipEmptyParts)) {
        QString name = part;
        if (part.contains(QChar::ReplacementCharacter)) {
            const QByteArray folder = found.isEmpty() ? QByteArray("/") : NativePath(found);
            if (DIR* dir = ::opendir(folder.constData())) {
                QByteArray match;
                int matches = 0;
                while (const dirent* entry = ::readdir(dir)) {
                    if (QString::fromUtf8(entry->d_name) == part && ++matches == 1)
                        match = entry->d_name;
                }
                ::closedir(dir);
                if (matches == 1) name = PathFromNative(match);
            }
        }
        found += u'/' + name;
    }
    return found;
}

}  // namespace

// Decoded before anything changes, so a refused or unreadable file leaves the document, the
// canvas and the undo history as they were.
bool LoadDocument(Document& doc, const QString& path, bool snapshot, DocumentEnv& env) {
    const DocumentLocation where = SplitPath(path);
    if (where.TgtFile.isEmpty()) return false;
    std::unique_ptr<decoder::Job> job = TakeReadAhead(where.TgtPath, where.TgtFile);
    QString reason;
    if (!job) job = StartDecodeImageFile(where.TgtPath, where.TgtFile, &reason);
    std::optional<decoder::Answer> answer = decoder::Answer{std::nullopt, reason};
    if (job) answer = env.wait ? env.wait(*job) : decoder::WaitFor(*job);
    if (!answer) return false;
    const std::optional<ImportedPicture>& picture = answer->picture;
    if (!picture) {
        env.ui.Tell(env.window, LoadFailureText(DisplayName(where.TgtFile)));
        return false;
    }
    if (snapshot) editor::PushUndo(doc.ed);
    doc.TgtPath = where.TgtPath;
    doc.TgtFile = where.TgtFile;
    doc.ed.picTarget.Cls();
    PlaceImage(doc.ed, *picture);  // also repaints the edit view
    QCoreApplication::processEvents();
    return true;
}

void PastePicture(Document& doc, const ImportedPicture& picture) {
    editor::PushUndo(doc.ed);
    doc.ed.picTarget.Cls();
    PlaceImage(doc.ed, picture);
    doc.Modified = true;
}

QImage CanvasPicture(const Document& doc) {
    const QRgb key = editor::ToQRgb(doc.ed.TransColor);
    return picture::ReadIcon(picture::EncodeIcon(doc.ed.picTarget.Image(), key)).value_or(QImage());
}

bool OpenFile(Document& doc, DocumentEnv& env) {
    if (!AskSaveChanges(doc, env)) return false;
    const QString path =
        FindNamesAsStored(env.comdlg.ShowOpenDialog(env.window, StartFolder(doc, env)));
    if (path.isEmpty()) return false;
    const bool loaded = env.load ? env.load(doc, path) : LoadDocument(doc, path, false, env);
    if (!loaded) return false;
    // An opened picture is a new start: there is nothing to go back to.
    editor::ResetUndo(doc.ed);
    return true;
}

SaveResult FileSaveAs(Document& doc, DocumentEnv& env) {
    if (doc.TgtFile.isEmpty()) return SaveAs(doc, env);
    // Cut at the first dot, so "my.icon.bmp" becomes "my.ico". The new name stays even when the
    // user then declines: the document is an icon from now on.
    const qsizetype dot = doc.TgtFile.indexOf(u'.');
    doc.TgtFile = (dot < 0 ? doc.TgtFile : doc.TgtFile.left(dot)) + QStringLiteral(".ico");
    if (doc.TgtPath.isEmpty()) doc.TgtPath = env.desktop();
    if (!MayWrite(env, doc.TgtPath, doc.TgtFile)) return SaveResult::Declined;
    return WriteDocument(doc, env);
}

SaveResult SaveAs(Document& doc, DocumentEnv& env) {
    for (;;) {
        const QString path =
            FindNamesAsStored(env.comdlg.ShowSaveDialog(env.window, StartFolder(doc, env)));
        if (path.isEmpty()) return SaveResult::Declined;
        DocumentLocation loc = SplitPath(path);
        if (!loc.TgtFile.contains(u'.')) {
            loc.TgtFile += QStringLiteral(".ico");
            // The dialog's own overwrite prompt was about the name without ".ico". No means "not
            // that file", so the user chooses again; the document keeps its name meanwhile.
            if (!MayWrite(env, loc.TgtPath, loc.TgtFile)) continue;
        }
        doc.TgtPath = loc.TgtPath;
        doc.TgtFile = loc.TgtFile;
        return WriteDocument(doc, env);
    }
}

bool AskSaveChanges(Document& doc, DocumentEnv& env) {
    if (!doc.Modified) return true;
    if (!env.ui.AskYesNo(env.window, QStringLiteral("変更があります。保存しますか？"))) return true;
    return SaveAs(doc, env) != SaveResult::Failed;
}

}  // namespace files
