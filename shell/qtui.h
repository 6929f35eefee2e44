#pragma once

#include <QFileDialog>
#include <QMessageBox>
#include <memory>

#include "shell/ui.h"

namespace shell {

// The real dialogs: QFileDialog and QMessageBox. Each loads Qt's Japanese texts first, once
// (UseQtTranslations), so that a start-up that shows no dialog never reads them.
class QtUi : public Ui {
  public:
    QString OpenFileName(QWidget* parent, const QString& title, const QString& folder,
                         const QStringList& filters) override;
    QString SaveFileName(QWidget* parent, const QString& title, const QString& folder,
                         const QString& offered, const QStringList& filters) override;
    bool AskYesNo(QWidget* parent, const QString& text) override;
    void Tell(QWidget* parent, const QString& text) override;
};

// The builders QtUi runs, apart so that tests can inspect a dialog without showing it.
// Filters are display texts with their patterns in parentheses, e.g. "アイコン(*.ico)"; the first
// one is selected.
std::unique_ptr<QFileDialog> MakeOpenDialog(QWidget* parent, const QString& title,
                                            const QString& folder, const QStringList& filters);
std::unique_ptr<QFileDialog> MakeSaveDialog(QWidget* parent, const QString& title,
                                            const QString& folder, const QString& offered,
                                            const QStringList& filters);
std::unique_ptr<QMessageBox> MakeQuestionBox(QWidget* parent, const QString& text);
std::unique_ptr<QMessageBox> MakeNoticeBox(QWidget* parent, const QString& text);

// Loads Qt's Japanese texts (buttons, file dialogs) into the running application, whatever the
// user's locale, since every other text of the program is Japanese. False when they are not
// installed in `folder` (Qt's translations folder by default); Qt then keeps its English.
bool LoadQtTranslations();
bool LoadQtTranslations(const QString& folder);
// LoadQtTranslations() the first time it is called, nothing after.
void UseQtTranslations();

}  // namespace shell
