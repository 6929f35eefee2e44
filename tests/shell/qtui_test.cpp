/*
 * Tests the Qt-backed Ui pieces. The factories for question and notice boxes and for open and save
 * dialogs are checked by inspecting the widgets they return. QtUi::AskYesNo is tested by running
 * its modal loop for real: a zero-delay timer acts on the active modal widget once that loop has
 * started. The remaining tests check which button texts the platform shows after
 * LoadQtTranslations, and that a folder without translations only makes it return false.
 */
#include "shell/qtui.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

namespace shell {
namespace {

// The same filter strings ComDlg passes in its own tests.
const QString kAll = QStringLiteral("すべてのファイル(*.*)");
const QString kIcon = QStringLiteral("アイコン(*.ico)");
const QString kSaveChanges = QStringLiteral("変更があります。保存しますか？");
const QString kOverwrite = QStringLiteral("a.ico 上書きします。よろしいですか？");

TEST(QtUi, QuestionBoxHasYesAsDefaultNoIconAndTheProgramTitle) {
    QWidget parent;
    auto box = MakeQuestionBox(&parent, "変更があります。保存しますか？");
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    EXPECT_EQ(box->windowTitle(), "tsubu");
    EXPECT_EQ(box->text(), "変更があります。保存しますか？");
    EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
    ASSERT_NE(box->button(QMessageBox::Yes), nullptr);
    // Compared against the actual Yes button object, not just its role.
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
        // Lets the dialog's queued work run first, so the model's filters are the ones actually
        // applied.
        QCoreApplication::processEvents();
        auto* model = dialog.findChild<QFileSystemModel*>();
        // A dialog without a file-system model gives a marker string, so the comparison fails with
        // a readable value.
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
    // Only one file, and only one that already exists, can be chosen.
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog->directory().absolutePath(), folder_.path());
}

TEST_F(FileDialogTest, SaveDialogOffersTheNameAndAsksBeforeOverwriting) {
    const QString offered = folder_.filePath("x");
    // The folder is "/", unlike the offered path's folder, so the directory check at the end shows
    // which of the two the dialog used.
    auto dialog = MakeSaveDialog(nullptr, "名前を付けて保存", "/", offered, {kIcon, kAll});
    EXPECT_EQ(dialog->windowTitle(), "名前を付けて保存");
    EXPECT_EQ(dialog->nameFilters(), (QStringList{kIcon, kAll}));
    EXPECT_EQ(dialog->selectedNameFilter(), kIcon);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::AnyFile);  // a new name is accepted
    // Overwrite confirmation stays on because the option is not set.
    EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    // No suffix is added, so a typed "x" stays "x", as in ComDlg's TypedNameWithoutExtension case.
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
    // The model gets "*" while the selected filter keeps its label with "*.*".
    EXPECT_EQ(ListedPatterns(*open), QStringList{"*"});
    EXPECT_EQ(open->selectedNameFilter(), kAll);

    auto save = MakeSaveDialog(nullptr, "名前を付けて保存", folder_.path(), "", {kIcon, kAll});
    // The save dialog starts on the first filter, the icon one.
    EXPECT_EQ(ListedPatterns(*save), QStringList{"*.ico"});
    // Switching filters re-applies the patterns each time, in both directions.
    save->selectNameFilter(kAll);
    EXPECT_EQ(ListedPatterns(*save), QStringList{"*"});
    save->selectNameFilter(kIcon);
    EXPECT_EQ(ListedPatterns(*save), QStringList{"*.ico"});
}

// Runs act on the question box once it is on screen (the next turn of its event loop).
void WhenTheQuestionShows(std::function<void(QMessageBox&)> act) {
    // Zero delay runs on the next turn of the event loop, which is the box's modal loop, since
    // AskYesNo blocks until answered.
    QTimer::singleShot(0, [act = std::move(act)] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Without a modal box the failure is recorded, the application is asked to exit with 1,
        // and act never runs.
        if (box == nullptr) {
            ADD_FAILURE() << "no question on screen";
            QCoreApplication::exit(1);
            return;
        }
        act(*box);
    });
}

// A question on screen can only be answered: every other way out of it must leave it waiting.
TEST(QtUiQuestion, EscAndClosingTheBoxDoNotAnswer) {
    struct Attempt {
        const char* what;
        std::function<void(QMessageBox&)> run;
    };
    const Attempt attempts[] = {
        {"Esc", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }},
        {"Esc twice",
         [](QMessageBox& box) {
             QTest::keyClick(&box, Qt::Key_Escape);
             QTest::keyClick(&box, Qt::Key_Escape);
         }},
        {"close", [](QMessageBox& box) { box.close(); }},
        // What the window manager's close button delivers.
        {"window close", [](QMessageBox& box) { box.windowHandle()->close(); }},
    };
    // Every mix of the two texts, four attempts and two answers: 16 runs.
    for (const QString& text : {kSaveChanges, kOverwrite}) {
        for (const Attempt& attempt : attempts) {
            for (QMessageBox::StandardButton answer : {QMessageBox::Yes, QMessageBox::No}) {
                SCOPED_TRACE(text.toStdString() + " / " + attempt.what + " / " +
                             (answer == QMessageBox::Yes ? "Yes" : "No"));
                bool stillAsking = false;
                WhenTheQuestionShows([&](QMessageBox& box) {
                    EXPECT_EQ(box.text(), text);
                    attempt.run(box);
                    // Lets the key presses or close requests take effect before the box is
                    // checked.
                    QCoreApplication::processEvents();
                    // Still visible and still the active modal widget means the attempt did not
                    // end the question.
                    stillAsking = box.isVisible() && QApplication::activeModalWidget() == &box;
                    // Only a box still on screen is clicked; if an attempt closed it, stillAsking
                    // is false and the run fails.
                    if (box.isVisible()) QTest::mouseClick(box.button(answer), Qt::LeftButton);
                });

                // Blocks in the box's modal loop, where the timer set above fires, until the click
                // ends it.
                const bool yes = QtUi().AskYesNo(nullptr, text);

                EXPECT_TRUE(stillAsking);
                EXPECT_EQ(yes, answer == QMessageBox::Yes);
            }
        }
    }
}

// The platform's own texts are Japanese, as the program's are.
class QtTextsTest : public ::testing::Test {
  protected:
    // Loaded once for the whole suite before any of its tests run.
    static void SetUpTestSuite() { ASSERT_TRUE(LoadQtTranslations()); }

    static QString AcceptText(QFileDialog& dialog) {
        // Looks the buttons up by object name; a missing box or accept button gives a marker text
        // that fails the comparison readably.
        auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        if (buttons == nullptr) return QStringLiteral("(no button box)");
        for (QAbstractButton* button : buttons->buttons()) {
            if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) return button->text();
        }
        return QStringLiteral("(no accept button)");
    }
};

TEST_F(QtTextsTest, QuestionAndNoticeButtonsAreJapanese) {
    for (const QString& text : {kSaveChanges, kOverwrite}) {
        SCOPED_TRACE(text.toStdString());
        auto box = MakeQuestionBox(nullptr, text);
        ASSERT_NE(box->button(QMessageBox::Yes), nullptr);
        ASSERT_NE(box->button(QMessageBox::No), nullptr);
        // Compared as std::string so a mismatch prints readable UTF-8.
        EXPECT_EQ(box->button(QMessageBox::Yes)->text().toStdString(), "はい(&Y)");
        EXPECT_EQ(box->button(QMessageBox::No)->text().toStdString(), "いいえ(&N)");
    }
    auto notice = MakeNoticeBox(nullptr, "読めません");
    ASSERT_NE(notice->button(QMessageBox::Ok), nullptr);
    EXPECT_EQ(notice->button(QMessageBox::Ok)->text().toStdString(), "OK");
}

TEST_F(QtTextsTest, FileDialogsAreQtsOwnWithJapaneseAcceptButtons) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    auto open = MakeOpenDialog(nullptr, "ファイルを開く", folder.path(), {kAll});
    auto save = MakeSaveDialog(nullptr, "名前を付けて保存", folder.path(), "", {kIcon, kAll});
    EXPECT_EQ(AcceptText(*open).toStdString(), "開く(&O)");
    EXPECT_EQ(AcceptText(*save).toStdString(), "保存(&S)");
}

// Nobody loads Qt's texts at start-up; the first question on screen does, for itself.
TEST(QtTexts, TheFirstQuestionLoadsThemForItself) {
    QString yes, no;
    // The texts are read from inside the modal loop, then Yes is clicked to end it.
    WhenTheQuestionShows([&](QMessageBox& box) {
        yes = box.button(QMessageBox::Yes)->text();
        no = box.button(QMessageBox::No)->text();
        QTest::mouseClick(box.button(QMessageBox::Yes), Qt::LeftButton);
    });
    EXPECT_TRUE(QtUi().AskYesNo(nullptr, kSaveChanges));
    EXPECT_EQ(yes.toStdString(), "はい(&Y)");
    EXPECT_EQ(no.toStdString(), "いいえ(&N)");
}

TEST(QtTexts, MissingTranslationsAreNoHindrance) {
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    // Only the false return is expected; the call must simply come back without stopping the test.
    EXPECT_FALSE(LoadQtTranslations(empty.path()));
}

}  // namespace
}  // namespace shell
