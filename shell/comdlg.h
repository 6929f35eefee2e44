#pragma once

#include <QString>

#include "shell/ui.h"

class QWidget;

namespace shell {

// The Open and Save As dialogs of the editor, with their fixed titles and filters, and the last
// path chosen in them.
class ComDlg {
  public:
    explicit ComDlg(Ui& ui) : ui_(ui) {}

    // Full path of the file chosen, or an empty string when cancelled. A cancelled Open forgets
    // LastFile; a cancelled Save As keeps it.
    QString ShowOpenDialog(QWidget* window, const QString& initialFolder);
    // Offers LastFile. The path comes back as chosen: no extension is added.
    QString ShowSaveDialog(QWidget* window, const QString& initialFolder);

    const QString& LastFile() const { return last_file_; }

  private:
    Ui& ui_;
    QString last_file_;
};

}  // namespace shell
