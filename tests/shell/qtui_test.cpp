#include "shell/qtui.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileSystemModel>
#include <QPushButton>
#include <QTemporaryDir>

namespace shell {
namespace {

const QString kAll = QStringLiteral("すべてのファイル(*.*)");
const QString kIcon = QStringLiteral("アイコン(*.ico)");

TEST(QtUi, QuestionBoxHasYesAsDefaultNoIconAndTheProgramTitle) {
    QWidget parent;
    auto box = MakeQuestionBox(&parent, "変更があります。保存しますか？");
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    EXPECT_EQ(box->windowTitle(), "tsubu");
    EXPECT_EQ(box->text(), "変更があります。保存しますか？");
    EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
    ASSERT_NE(box->button(QMessageBox::Yes), nullptr);
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
    EXPECT_EQ(box->parentWidget(), &parent);
}

TEST(QtUi, NoticeBoxHasOnlyOkNoIconAndTheProgramTitle) {
    auto box = MakeNoticeBox(nullptr, "読めません");
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    EXPECT_EQ(box->windowTitle(), "tsubu");
    EXPECT_EQ(box->text(), "読めません");
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
}

class FileDialogTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

    // The name filters the dialog's own list applies once queued work has run.
    static QStringList ListedPatterns(QFileDialog& dialog) {
        QCoreApplication::processEvents();
        auto* model = dialog.findChild<QFileSystemModel*>();
        return model != nullptr ? model->nameFilters() : QStringList{"(no model)"};
    }

    QTemporaryDir folder_;
};

TEST_F(FileDialogTest, OpenDialogChoosesOneExistingFile) {
    auto dialog = MakeOpenDialog(nullptr, "ファイルを開く", folder_.path(), {kAll});
    EXPECT_EQ(dialog->windowTitle(), "ファイルを開く");
    EXPECT_EQ(dialog->nameFilters(), QStringList{kAll});
    EXPECT_EQ(dialog->selectedNameFilter(), kAll);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog->directory().absolutePath(), folder_.path());
}

TEST_F(FileDialogTest, SaveDialogOffersTheNameAndAsksBeforeOverwriting) {
    const QString offered = folder_.filePath("x");
    auto dialog = MakeSaveDialog(nullptr, "名前を付けて保存", "/", offered, {kIcon, kAll});
    EXPECT_EQ(dialog->windowTitle(), "名前を付けて保存");
    EXPECT_EQ(dialog->nameFilters(), (QStringList{kIcon, kAll}));
    EXPECT_EQ(dialog->selectedNameFilter(), kIcon);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::AnyFile);  // a new name is accepted
    EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(dialog->defaultSuffix(), "");
    // The offered path wins over the folder, as it names the file chosen last.
    EXPECT_EQ(dialog->selectedFiles(), QStringList{offered});
    EXPECT_EQ(dialog->directory().absolutePath(), folder_.path());
}

TEST_F(FileDialogTest, SaveDialogWithoutOfferStartsInTheFolder) {
    auto dialog = MakeSaveDialog(nullptr, "名前を付けて保存", folder_.path(), "", {kIcon, kAll});
    EXPECT_EQ(dialog->directory().absolutePath(), folder_.path());
}

// "*.*" would hide every name without a dot in Qt's own dialog.
TEST_F(FileDialogTest, AllFilesFilterListsNamesWithoutADot) {
    auto open = MakeOpenDialog(nullptr, "ファイルを開く", folder_.path(), {kAll});
    EXPECT_EQ(ListedPatterns(*open), QStringList{"*"});
    EXPECT_EQ(open->selectedNameFilter(), kAll);

    auto save = MakeSaveDialog(nullptr, "名前を付けて保存", folder_.path(), "", {kIcon, kAll});
    EXPECT_EQ(ListedPatterns(*save), QStringList{"*.ico"});
    save->selectNameFilter(kAll);
    EXPECT_EQ(ListedPatterns(*save), QStringList{"*"});
    save->selectNameFilter(kIcon);
    EXPECT_EQ(ListedPatterns(*save), QStringList{"*.ico"});
}

}  // namespace
}  // namespace shell
