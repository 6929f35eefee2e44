#pragma once

#include <QString>
#include <functional>

#include "editor/icoeditor.h"
#include "shell/comdlg.h"
#include "shell/ui.h"

class QWidget;

// Open, Save and Save As, and the question before unsaved changes are left behind. They work on
// the document state handed to them, so they run the same in the window and in tests.
namespace app {

// What the file commands act on: the document's location and state, the canvas with its undo
// history, and the dialogs. All references outlive the context.
struct FileContext {
    QString& TgtPath;
    QString& TgtFile;
    bool& Modified;
    editor::IcoEditor& ed;
    shell::Ui& ui;
    shell::ComDlg& comdlg;
    QWidget* window = nullptr;  // parent of every dialog
    // Loads the picture at path as the document without a snapshot (the location included);
    // true when it loaded. A failure has told the user and changed nothing.
    std::function<bool(const QString& path)> load;
    // The folder where dialogs start and where Save writes when the document has none.
    std::function<QString()> desktop;
};

enum class SaveResult {
    Saved,     // written; history emptied, Modified cleared
    Declined,  // the user cancelled the dialog or answered No: nothing written
    Failed,    // the write failed: the user was told; Modified and the history are kept
};

// Asks for a picture and loads it, then empties the history. With unsaved changes it first
// offers Save As, and stops only when that save failed. True when a picture was loaded.
bool OpenFile(FileContext& c);

// Save: the document's name cut at its first "." plus ".ico", in its own folder (the desktop
// when it has none), asking before an existing file is replaced. Without a document it is
// Save As.
SaveResult FileSaveAs(FileContext& c);

// Save As: asks for a name; a name without a dot gets ".ico", asking first when that file
// already exists. No to that question shows the dialog again.
SaveResult SaveAs(FileContext& c);

// The question before unsaved changes are left behind (closing, opening another picture).
// Without changes asks nothing. Yes runs Save As. True when the caller may go on: everything
// but a failed save, so a cancelled Save As dialog still goes on.
bool AskSaveChanges(FileContext& c);

}  // namespace app
