#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "files/document.h"
#include "files/recovery.h"
#include "shell/ui.h"

class QWidget;

namespace app {

// The question at start-up for a drawing an editor left behind when it ended without a close.
inline QString RecoveryQuestion() {
    return QStringLiteral("保存されていない絵があります。復元しますか？");
}

// Keeps the window's drawing in a recovery copy (files/recovery.h) while it has unsaved changes,
// and offers the copies of editors that are gone at start-up.
//
// The canvas is looked at whenever the event loop is about to wait: two numbers and two names
// compared, so no handler is slowed. A drawing that changed is written at most kDelayMs after
// its first change not yet written, by a thread of its own, so a press never waits for a disk.
// The copy follows Modified: a completed save removes it, the next press brings it back.
class RecoveryKeeper : public QObject {
  public:
    static constexpr int kDelayMs = 1000;
    // The start-up questions end after this many Noes in a row: the copies after them wait for
    // later starts, so that a folder full of copies is never a long row of questions.
    static constexpr int kMostNoes = 3;

    // Copies go to folder; nothing is written there before the first change.
    RecoveryKeeper(files::Document& doc, const QString& folder);
    // Finishes the write under way; the copy stays unless Finish(false) removed it.
    ~RecoveryKeeper() override;

    // Start-up: each stale copy in the folder, newest first, with RecoveryQuestion. Yes makes it
    // the canvas with Modified set, the document name it had and no history, and the copy becomes
    // this editor's own; the copies after it wait for a later start. No deletes it; after
    // kMostNoes of them the rest wait as well. A copy that cannot be read is deleted without a
    // question. A folder that is not the user's own is told once on stderr and neither read nor
    // written. A restored drawing becomes the canvas's pixels, not its background picture, so a
    // later load shows none of it. True when one was restored.
    bool OfferStaleCopies(shell::Ui& ui, QWidget* window);
    // The copy up to date now, before returning: written when the drawing has unsaved changes,
    // removed otherwise.
    void Update();
    // The last word: keep brings the copy up to date for the next start, otherwise it is
    // removed. Nothing is written after this, and a start-up question still open is left
    // unanswered.
    void Finish(bool keep);

    // Told when a change of a modified drawing is noticed.
    std::function<void()> Changed;

  private:
    struct Job {
        bool write = false;  // false: remove the copy
        QImage canvas;
        QRgb key = 0;
        QString TgtPath, TgtFile;
    };

    void Look();
    Job Current() const;
    void Post(Job job);
    void WaitIdle();
    void Run();
    void Do(const Job& job);
    void Restore(const files::RecoveredDrawing& drawing);

    files::Document& doc_;
    QString folder_;
    QTimer timer_;
    bool watching_ = true;
    // What the copy holds or is about to hold: the canvas image's cache key and the names.
    bool kept_ = false;
    qint64 keptKey_ = 0;
    QString keptPath_, keptFile_;

    // The writer. copy_ belongs to it while it runs; this thread touches it only when idle.
    files::RecoveryCopy copy_;
    QString lastFailure_;  // the writer's last reason for a failed write, told once
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::optional<Job> job_;
    bool busy_ = false;
    bool stop_ = false;
    std::thread thread_;  // started at the first job
};

}  // namespace app
