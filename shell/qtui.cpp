#include "shell/qtui.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QTranslator>

namespace shell {

namespace {

// The patterns of a filter text: the words inside its last pair of parentheses.
QStringList FilterPatterns(const QString& filter) {
    const qsizetype open = filter.lastIndexOf(u'(');
    const qsizetype close = filter.lastIndexOf(u')');
    if (open < 0 || close < open) return {};
    return filter.mid(open + 1, close - open - 1).split(u' ', Qt::SkipEmptyParts);
}

bool MeansAllFiles(const QString& filter) {
    const QStringList patterns = FilterPatterns(filter);
    return patterns.contains(QStringLiteral("*.*")) || patterns.contains(QStringLiteral("*"));
}

// "*.*" means every file to a user of the all-files filter, yet Qt's own dialog matches it
// literally and hides names without a dot. While such a filter is chosen, widen the list to every
// file; the filter keeps its text. The hook runs queued, after the dialog has applied the filter.
// A platform's native dialog has no such model and keeps its own rules.
void ShowEveryFileForAllFilesFilter(QFileDialog& dialog) {
    auto* model = dialog.findChild<QFileSystemModel*>();
    auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    if (model == nullptr || combo == nullptr) return;
    QObject::connect(
        combo, &QComboBox::currentTextChanged, model,
        [model, combo] {
            if (MeansAllFiles(combo->currentText())) {
                model->setNameFilters({QStringLiteral("*")});
            }
        },
        Qt::QueuedConnection);
}

std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* parent, const QString& title,
                                            const QString& folder, const QStringList& filters) {
    auto dialog = std::make_unique<QFileDialog>(parent, title, folder);
    ShowEveryFileForAllFilesFilter(*dialog);
    dialog->setNameFilters(filters);
    if (!filters.isEmpty()) dialog->selectNameFilter(filters.first());
    dialog->setDefaultSuffix(QString());
    return dialog;
}

QString RunFileDialog(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted) return QString();
    return dialog.selectedFiles().value(0);
}

// A Yes/No question has no way out but its answers, as on the platform the editor was designed
// for. QMessageBox would take Esc or closing the box as No, and two presses of Esc would then
// throw a drawing away.
class QuestionBox : public QMessageBox {
  public:
    using QMessageBox::QMessageBox;

  protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->matches(QKeySequence::Cancel)) {
            e->accept();
            return;
        }
        QMessageBox::keyPressEvent(e);
    }
    // An answer closes the box without a close event; this one comes from a close request.
    void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const QString& text,
                                            QMessageBox::StandardButtons buttons) {
    return std::make_unique<QMessageBox>(QMessageBox::NoIcon, ProgramTitle(), text, buttons,
                                         parent);
}

}  // namespace

std::unique_ptr<QFileDialog> MakeOpenDialog(QWidget* parent, const QString& title,
                                            const QString& folder, const QStringList& filters) {
    auto dialog = MakeFileDialog(parent, title, folder, filters);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    return dialog;
}

std::unique_ptr<QFileDialog> MakeSaveDialog(QWidget* parent, const QString& title,
                                            const QString& folder, const QString& offered,
                                            const QStringList& filters) {
    auto dialog = MakeFileDialog(parent, title, folder, filters);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
    // A full path also opens its own folder, as the offered name is the last one chosen.
    if (!offered.isEmpty()) dialog->selectFile(offered);
    return dialog;
}

std::unique_ptr<QMessageBox> MakeQuestionBox(QWidget* parent, const QString& text) {
    std::unique_ptr<QMessageBox> box = std::make_unique<QuestionBox>(
        QMessageBox::NoIcon, ProgramTitle(), text, QMessageBox::Yes | QMessageBox::No, parent);
    box->setDefaultButton(QMessageBox::Yes);
    return box;
}

std::unique_ptr<QMessageBox> MakeNoticeBox(QWidget* parent, const QString& text) {
    auto box = MakeMessageBox(parent, text, QMessageBox::Ok);
    box->setDefaultButton(QMessageBox::Ok);
    return box;
}

bool LoadQtTranslations() {
    return LoadQtTranslations(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

bool LoadQtTranslations(const QString& folder) {
    // Owned by the application, so it lives as long as the texts it translates.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_ja"), folder) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

void UseQtTranslations() {
    static const bool loaded = LoadQtTranslations();
    (void)loaded;
}

QString QtUi::OpenFileName(QWidget* parent, const QString& title, const QString& folder,
                           const QStringList& filters) {
    UseQtTranslations();
    return RunFileDialog(*MakeOpenDialog(parent, title, folder, filters));
}

QString QtUi::SaveFileName(QWidget* parent, const QString& title, const QString& folder,
                           const QString& offered, const QStringList& filters) {
    UseQtTranslations();
    return RunFileDialog(*MakeSaveDialog(parent, title, folder, offered, filters));
}

bool QtUi::AskYesNo(QWidget* parent, const QString& text) {
    UseQtTranslations();
    return MakeQuestionBox(parent, text)->exec() == QMessageBox::Yes;
}

void QtUi::Tell(QWidget* parent, const QString& text) {
    UseQtTranslations();
    MakeNoticeBox(parent, text)->exec();
}

}  // namespace shell
