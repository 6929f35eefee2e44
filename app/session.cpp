// The window's life as a session: start-up (Form_Load), the close and its question (closeEvent,
// Form_Unload), the end of the session and the session manager's save before a logout
// (EndSession, CommitData), and the recovery copies kept meanwhile (KeepRecoveryCopies). What
// calls EndSession and CommitData from outside is in sessionend.cpp; how the copies are timed and
// written is in recoverykeeper.cpp.
#include <QAbstractEventDispatcher>
#include <QCloseEvent>
#include <QCoreApplication>

#include "editor/editview.h"
#include "layout.h"
#include "mainwindow.h"
#include "settings/formpos.h"

namespace app {

using editor::RGB;

// Start-up: every step runs even when an earlier one failed.
void FrmMain::Form_Load(const QString& commandLine) {
    settings::LoadFormPos(*this, QStringLiteral("Main"), layout::PixelRow("picTitle").h);
    // Surfaces, key colour and the key-colour box.
    ed.InitSurfaces();
    picTranspare->SetBackColor(ed.TransColor);
    // A drawing left by an editor that ended without closing. Taken back, it is the canvas and
    // the command line's picture is not loaded over it; otherwise that picture loads as usual.
    const bool restored = recovery_ && recovery_->OfferStaleCopies(ui, this);
    if (!restored && !commandLine.isEmpty()) {
        files::LoadDocument(doc_, commandLine, true, fileEnv_);
    }
    editor::DrawGrid(ed);
    ed.ToolNo = 1;
    picLeft->SetBackColor(RGB(0, 0, 0));
    picRight->SetBackColor(RGB(255, 255, 255));
}

bool FrmMain::Form_Unload() {
    settings::SaveFormPos(*this, QStringLiteral("Main"));
    // Nobody answers while the session ends, and an answer given before the logout stands.
    if (!sessionEnding_ && !answeredForLogout_ && !files::AskSaveChanges(doc_, fileEnv_))
        return false;
    // A close leaves nothing to recover, whatever was answered; the end of the session keeps an
    // unsaved drawing for the next start.
    if (recovery_) recovery_->Finish(sessionEnding_ && !answeredForLogout_);
    return true;
}

void FrmMain::KeepRecoveryCopies(const QString& folder) {
    recovery_ = std::make_unique<RecoveryKeeper>(doc_, folder);
    recovery_->Changed = [this] { answeredForLogout_ = false; };
}

void FrmMain::EndSession() {
    if (sessionEnding_) return;
    sessionEnding_ = true;
    // First, before anything else can fail.
    if (recovery_) recovery_->Finish(!answeredForLogout_);
    close();  // inside the close question already, this returns at once and the question ends
    // Ends the loops running now (a dialog's too, which then returns unanswered) and any that
    // starts later, such as main()'s when this comes during the start-up question.
    QCoreApplication::exit(0);
    connect(QAbstractEventDispatcher::instance(thread()), &QAbstractEventDispatcher::aboutToBlock,
            this, [] { QCoreApplication::exit(0); });
}

bool FrmMain::CommitData(bool mayAsk) {
    bool goOn = true;
    if (mayAsk && !sessionEnding_) {
        goOn = files::AskSaveChanges(doc_, fileEnv_);
        answeredForLogout_ = goOn;
    }
    if (recovery_) recovery_->Update();
    settings::SaveFormPos(*this, QStringLiteral("Main"));
    return goOn;
}

void FrmMain::closeEvent(QCloseEvent* e) {
    // A save that failed at the close question must not lose the drawing.
    if (Form_Unload()) {
        e->accept();
    } else {
        e->ignore();
    }
}

}  // namespace app
