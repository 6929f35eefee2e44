#pragma once

#include <QString>
#include <functional>

#include "decoder/client.h"
#include "editor/icoeditor.h"
#include "picture/picture.h"
#include "shell/comdlg.h"
#include "shell/ui.h"
#include "shell/winpath.h"

class QWidget;

// The document and the commands over it: loading a picture, Open, Save and Save As, and the
// question before unsaved changes are left behind. The commands reach the user only through the
// dialogs handed to them, so they run the same in the window and in tests.
namespace files {

// The icon being edited, where it lives and whether it changed since it was last saved.
struct Document {
    QString TgtPath;        // folder of the document; no trailing "/" but the root
    QString TgtFile;        // file name of the document; empty when there is none
    bool Modified = false;  // set by a press in the edit view, cleared by a completed save
    editor::IcoEditor ed;   // canvas, edit view, hidden surfaces, tool state
};

// What the commands ask and show through, and where they fall back to. The references outlive
// it.
struct DocumentEnv {
    shell::Ui& ui;
    shell::ComDlg& comdlg;
    QWidget* window = nullptr;  // parent of every dialog and message
    // The folder where dialogs start and where Save writes when the document has none.
    std::function<QString()> desktop = shell::GetDesktopPath;
    // What Open loads the chosen path with; LoadDocument without a snapshot when empty. Tests of
    // Open's questions and history put a stand-in here, so that they need no picture files.
    std::function<bool(Document& doc, const QString& path)> load = nullptr;
    // How a load waits for its decoder: the answer, or nothing when the user cancelled the load
    // (or the session ended meanwhile). The window keeps answering while it waits; without one
    // the load waits for the answer (decoder::WaitFor).
    std::function<std::optional<decoder::Answer>(decoder::Job& job)> wait = nullptr;
};

enum class SaveResult {
    Saved,     // written; history emptied, Modified cleared
    Declined,  // the user cancelled the dialog or answered No: nothing written
    Failed,    // the write failed: the user was told; Modified and the history are kept
};

// Brings the picture at path into the canvas and makes it the document (TgtPath, TgtFile),
// decoded in a decoder process (the read-ahead's, when it was started for this file).
// A refused or unreadable file shows TgtFile & " ロードできません。" and changes nothing; a
// load the user cancelled changes nothing and says nothing.
// With snapshot, the canvas from before the load is one Undo away. True when it loaded.
bool LoadDocument(Document& doc, const QString& path, bool snapshot, DocumentEnv& env);

// A picture pasted, or dropped as data rather than as a file (picture::DecodePictureData), put on
// the canvas as one change: a snapshot first, then the canvas cleared and the picture fitted as a
// loaded bitmap of its size is. The drawing counts as changed (Modified); the document keeps its
// name, so that Save still writes where the drawing came from.
void PastePicture(Document& doc, const picture::ImportedPicture& picture);

// The canvas as other programs take a picture: 32x32 ARGB whose key-colour pixels are
// transparent, exactly as in the saved icon (it is the saved icon's image).
QImage CanvasPicture(const Document& doc);

// Asks for a picture and loads it, then empties the history. With unsaved changes it first
// offers Save As, and stops only when that save failed. True when a picture was loaded.
bool OpenFile(Document& doc, DocumentEnv& env);

// Save: the document's name cut at its first "." plus ".ico", in its own folder (the desktop
// when it has none), asking before an existing file is replaced. Without a document it is
// Save As.
SaveResult FileSaveAs(Document& doc, DocumentEnv& env);

// Save As: asks for a name; a name without a dot gets ".ico", asking first when that file
// already exists. No to that question shows the dialog again.
SaveResult SaveAs(Document& doc, DocumentEnv& env);

// The question before unsaved changes are left behind (closing, opening another picture).
// Without changes asks nothing. Yes runs Save As. True when the caller may go on: everything
// but a failed save, so a cancelled Save As dialog still goes on.
bool AskSaveChanges(Document& doc, DocumentEnv& env);

}  // namespace files
