#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace shell {

// The program's name: the title of every message box.
inline QString ProgramTitle() {
    return QStringLiteral("tsubu");
}

// The dialogs and message boxes the program shows, behind one small interface so that tests can
// answer them without a window.
class Ui {
  public:
    virtual ~Ui() = default;

    // A chooser of one existing file. Returns its full path, or an empty string when cancelled.
    virtual QString OpenFileName(QWidget* parent, const QString& title, const QString& folder,
                                 const QStringList& filters) = 0;
    // A chooser of a file name to write, which may be new; `offered` is preselected when not
    // empty. Asks itself before an existing file is chosen. Returns the full path as chosen (no
    // extension added), or an empty string when cancelled.
    virtual QString SaveFileName(QWidget* parent, const QString& title, const QString& folder,
                                 const QString& offered, const QStringList& filters) = 0;
    // A question with Yes and No, Yes the default, answered only by one of them. True for Yes.
    virtual bool AskYesNo(QWidget* parent, const QString& text) = 0;
    // A notice with OK.
    virtual void Tell(QWidget* parent, const QString& text) = 0;
};

}  // namespace shell
