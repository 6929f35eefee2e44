#pragma once

// A scripted stand-in for the program's dialogs and message boxes, for tests of anything that
// asks the user. Every call is recorded in order; answers are taken from the scripts in order.
// Unscripted file dialogs are cancelled and unscripted questions answered No.
//
// Include it as "shell/fakeui.h" from any test target (the tests folder is on the include path).

#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

#include "shell/ui.h"

namespace shell {

class FakeUi : public Ui {
  public:
    enum class Kind { Open, Save, Question, Notice };

    struct Call {
        Kind kind;
        QWidget* parent = nullptr;
        QString title;        // file dialogs
        QString folder;       // file dialogs
        QString offered;      // Save
        QStringList filters;  // file dialogs
        QString text;         // Question, Notice
    };

    // Scripts: the path each file dialog returns ("" = cancelled), the answer to each question.
    std::deque<QString> files;
    std::deque<bool> answers;

    std::vector<Call> calls;

    // Calls of one kind, in order.
    std::vector<Call> Calls(Kind kind) const {
        std::vector<Call> found;
        for (const Call& call : calls) {
            if (call.kind == kind) found.push_back(call);
        }
        return found;
    }

    QString OpenFileName(QWidget* parent, const QString& title, const QString& folder,
                         const QStringList& filters) override {
        calls.push_back({Kind::Open, parent, title, folder, QString(), filters, QString()});
        return NextFile();
    }

    QString SaveFileName(QWidget* parent, const QString& title, const QString& folder,
                         const QString& offered, const QStringList& filters) override {
        calls.push_back({Kind::Save, parent, title, folder, offered, filters, QString()});
        return NextFile();
    }

    bool AskYesNo(QWidget* parent, const QString& text) override {
        calls.push_back({Kind::Question, parent, QString(), QString(), QString(), {}, text});
        if (answers.empty()) return false;
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }

    void Tell(QWidget* parent, const QString& text) override {
        calls.push_back({Kind::Notice, parent, QString(), QString(), QString(), {}, text});
    }

  private:
    QString NextFile() {
        if (files.empty()) return QString();
        QString path = files.front();
        files.pop_front();
        return path;
    }
};

}  // namespace shell
