#include "recoverykeeper.h"

#include <QAbstractEventDispatcher>
#include <QPainter>
#include <QtDebug>

#include "editor/color.h"
#include "editor/editview.h"
#include "editor/undo.h"

namespace app {

RecoveryKeeper::RecoveryKeeper(files::Document& doc, const QString& folder)
    : doc_(doc), folder_(folder), copy_(files::RecoveryCopy::New(folder)) {
    timer_.setSingleShot(true);
    timer_.setInterval(kDelayMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (watching_ && kept_) Post(Current());
    });
    // Every handler has returned when the loop is about to wait, whatever it was and however
    // deep a dialog's loop runs.
    connect(QAbstractEventDispatcher::instance(thread()), &QAbstractEventDispatcher::aboutToBlock,
            this, [this] { Look(); });
}

RecoveryKeeper::~RecoveryKeeper() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

// A change is the canvas's image replaced or written to (which gives it a new cache key) or
// another document name, while the drawing is modified.
void RecoveryKeeper::Look() {
    if (!watching_) return;
    if (!doc_.Modified) {
        if (kept_) {  // saved: nothing left to recover
            kept_ = false;
            timer_.stop();
            Post(Job{});
        }
        return;
    }
    const qint64 key = doc_.ed.picTarget.Pixels().cacheKey();
    if (kept_ && key == keptKey_ && doc_.TgtPath == keptPath_ && doc_.TgtFile == keptFile_) return;
    kept_ = true;
    keptKey_ = key;
    keptPath_ = doc_.TgtPath;
    keptFile_ = doc_.TgtFile;
    if (Changed) Changed();
    // Not restarted by later changes: a long stroke is still written every second.
    if (!timer_.isActive()) timer_.start();
}

RecoveryKeeper::Job RecoveryKeeper::Current() const {
    if (!doc_.Modified) return Job{};
    // The image is shared, not copied: the next drawing on the canvas copies it first.
    return Job{true, doc_.ed.picTarget.Image(), editor::ToQRgb(doc_.ed.TransColor), doc_.TgtPath,
               doc_.TgtFile};
}

// A job not yet begun is replaced: only the newest drawing matters.
void RecoveryKeeper::Post(Job job) {
    {
        std::lock_guard lock(mutex_);
        job_ = std::move(job);
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    wake_.notify_one();
}

void RecoveryKeeper::WaitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !job_ && !busy_; });
}

void RecoveryKeeper::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return job_ || stop_; });
        if (!job_) return;  // stopped, with nothing left to write
        const Job job = std::move(*job_);
        job_.reset();
        busy_ = true;
        lock.unlock();
        Do(job);
        lock.lock();
        busy_ = false;
        idle_.notify_all();
    }
}

void RecoveryKeeper::Do(const Job& job) {
    if (!job.write) {
        copy_.Discard();
        return;
    }
    QString why;
    if (copy_.Write(job.canvas, job.key, job.TgtPath, job.TgtFile, &why)) {
        lastFailure_.clear();
    } else if (why != lastFailure_) {  // once, not at every change while the disk stays full
        qWarning("tsubu: the recovery copy was not written: %s", qUtf8Printable(why));
        lastFailure_ = why;
    }
}

void RecoveryKeeper::Update() {
    if (!watching_) return;
    timer_.stop();
    const Job job = Current();
    kept_ = job.write;
    keptKey_ = doc_.ed.picTarget.Pixels().cacheKey();
    keptPath_ = doc_.TgtPath;
    keptFile_ = doc_.TgtFile;
    if (thread_.joinable()) {
        Post(job);
        WaitIdle();
    } else if (job.write || copy_.Locked()) {
        Do(job);  // no writer yet: nothing else touches the copy
    }
}

void RecoveryKeeper::Finish(bool keep) {
    if (!watching_) return;
    if (keep) {
        Update();
    } else {
        timer_.stop();
        kept_ = false;
        if (thread_.joinable()) {
            Post(Job{});
            WaitIdle();
        } else {
            Do(Job{});
        }
    }
    watching_ = false;
}

bool RecoveryKeeper::OfferStaleCopies(shell::Ui& ui, QWidget* window) {
    // Held until the end of this function; those not answered are let go for a later start.
    QString refused;
    std::vector<files::RecoveryCopy> copies = files::ClaimStaleCopies(folder_, &refused);
    if (!refused.isEmpty()) {
        qWarning("tsubu: no recovery copies are kept: %s", qUtf8Printable(refused));
        lastFailure_ = refused;  // a write refused for the same reason is not told again
    }
    int noes = 0;
    for (files::RecoveryCopy& copy : copies) {
        if (!watching_ || noes == kMostNoes) return false;
        QString why;
        const std::optional<files::RecoveredDrawing> drawing = copy.Read(&why);
        if (!drawing) {
            qWarning("tsubu: an unreadable recovery copy was deleted: %s", qUtf8Printable(why));
            copy.Discard();
            continue;
        }
        const bool yes = ui.AskYesNo(window, RecoveryQuestion());
        if (!watching_) return false;  // the session ended while the question was open
        if (!yes) {
            copy.Discard();
            ++noes;
            continue;
        }
        Restore(*drawing);
        // The copy already holds this drawing; it is this editor's from now on.
        WaitIdle();
        copy_ = std::move(copy);
        kept_ = true;
        keptKey_ = doc_.ed.picTarget.Pixels().cacheKey();
        keptPath_ = doc_.TgtPath;
        keptFile_ = doc_.TgtFile;
        return true;
    }
    return false;
}

// The drawing as it was, modified. Painted into the canvas as its pixels, the key colour where
// the copy is transparent, over the fresh canvas's own background: placed as an opened icon is,
// it would stay the canvas's background picture and show in the bands of a later load.
void RecoveryKeeper::Restore(const files::RecoveredDrawing& drawing) {
    editor::IcoEditor& ed = doc_.ed;
    QImage pixels(drawing.canvas.size(), QImage::Format_RGB32);
    pixels.fill(editor::ToQRgb(ed.TransColor));
    QPainter(&pixels).drawImage(0, 0, drawing.canvas);
    ed.picTarget.SetPicture(QImage());  // also clears
    ed.picTarget.PaintPicture(pixels, 0, 0);
    editor::RedrawEdit(ed);
    ed.picTarget.Refresh();
    doc_.TgtPath = drawing.TgtPath;
    doc_.TgtFile = drawing.TgtFile;
    doc_.Modified = true;
    editor::ResetUndo(doc_.ed);
}

}  // namespace app
