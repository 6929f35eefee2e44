#pragma once

#include <QLabel>
#include <QMenu>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "colorbox.h"
#include "editor/icoeditor.h"
#include "editor/tools.h"
#include "files/document.h"
#include "imagebutton.h"
#include "palette.h"
#include "recoverykeeper.h"
#include "shell/comdlg.h"
#include "shell/dragform.h"
#include "shell/ui.h"
#include "surfaceview.h"

namespace app {

class TitleStrip;
class FrmMainProbe;

// The editor's one window. It owns the document, builds the controls, and sends every user event
// to the handler that carries it out.
class FrmMain : public QWidget {
    Q_OBJECT
    // Tests and benchmarks drive the real window and look at what it holds through this.
    friend class FrmMainProbe;

  public:
    // Dialogs and message boxes go through ui; without one the window shows Qt's own.
    explicit FrmMain(shell::Ui* ui = nullptr, QWidget* parent = nullptr);
    ~FrmMain() override;

    // The session's life (session.cpp).
    //
    // Start-up, before the window is shown; commandLine is the path to open, or empty. It is not
    // opened when a drawing left behind is taken back instead (KeepRecoveryCopies).
    void Form_Load(const QString& commandLine);
    // Keeps a recovery copy of an unsaved drawing in folder (files/recovery.h), and makes
    // Form_Load offer the copies that editors which are gone left there. Call before Form_Load;
    // without it nothing is kept.
    void KeepRecoveryCopies(const QString& folder);
    // The end of the session: the window closes as at Esc but without the question (the
    // recovery copy brought up to date first, the placement stored), and every event loop ends
    // with status 0, also one that starts later.
    void EndSession();
    // Before the session manager logs out: when it lets us (mayAsk), the close question as at
    // Esc, whose answer then stands for the close that follows; the recovery copy brought up to
    // date and the placement stored either way. False when the logout should be cancelled: the
    // save chosen at the question failed.
    bool CommitData(bool mayAsk);

  protected:
    // Qt's events, each handed to the handler of its row below.
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;  // the frame line
    void keyPressEvent(QKeyEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void closeEvent(QCloseEvent* e) override;  // Form_Unload (session.cpp)

  private:
    // The document and the window's own state.
    files::Document doc_;
    editor::IcoEditor& ed = doc_.ed;    // the document's editor state, which most handlers change
    std::int16_t DragX = 0, DragY = 0;  // canvas pixel where a canvas drag began

    // Controls, placed by the rows of layout.h.
    TitleStrip* picTitle = nullptr;
    std::vector<ImageButton*> imgTool;  // a button per row of editor::kTools, then Undo
    ImageButton* Image1 = nullptr;      // save menu
    ImageButton* Image2 = nullptr;      // close
    SurfaceView* picEdit = nullptr;
    SurfaceView* picTarget = nullptr;
    QWidget* PicSheet = nullptr;
    QWidget* Picture1 = nullptr;
    PaletteView* picPalet = nullptr;
    ColorBox* picLeft = nullptr;       // its colour is the left button's
    ColorBox* picRight = nullptr;      // its colour is the right button's
    ColorBox* picTranspare = nullptr;  // shows the key colour
    QLabel* lblTranspare = nullptr;
    ImageButton* Label3 = nullptr;  // Open
    ImageButton* imgBig = nullptr;
    ImageButton* imgSmall = nullptr;
    QLabel* lblSys = nullptr;
    QMenu* mnuPop = nullptr;
    QAction* mnuPopSave = nullptr;
    QAction* mnuPopSaveNew = nullptr;
    QAction* mnuQuit = nullptr;

    void BuildControls();           // makes the controls and wires their events
    void LayoutTools();             // the tool buttons, on every resize
    void HighlightTool(int index);  // the box behind the chosen tool's button

    // Event handlers, one per row of the event table.
    void Form_Resize();
    bool Form_KeyDown(const QKeyEvent& e);  // false for a key the table does not hold
    struct KeyRule;                         // a row of the key table
    static std::span<const KeyRule> KeyTable();
    void Form_MouseMove(const QMouseEvent& e);
    void picTitle_MouseMove(const QMouseEvent& e);
    void Image1_MouseMove(const QMouseEvent& e);
    void Image2_MouseMove(const QMouseEvent& e);
    void imgTool_MouseMove(int index, const QMouseEvent& e);
    void imgTool_MouseUp(int index, const QMouseEvent& e);
    void Image1_Click();
    void Image2_Click();
    void mnuPopSave_Click();
    void mnuPopSaveNew_Click();
    void mnuQuit_Click();
    void Label3_Click();
    void imgBig_Click();
    void imgSmall_Click();
    void picEdit_MouseDown(int button, int shift, double x, double y);
    void picEdit_MouseMove(int button, int shift, double x, double y);
    void picEdit_MouseUp(int button, int shift, double x, double y);
    bool picEdit_OLEDragOver(const QMimeData* data);
    void picEdit_OLEDragDrop(const QMimeData* data);
    void Paste();
    void PastePictureData(const QByteArray& bytes);
    void Copy();
    void picTarget_MouseMove(Qt::MouseButtons held, QPointF at);
    void picTarget_DragDrop(double x, double y);
    void picPalet_MouseUp(Qt::MouseButton button, QPointF at);  // at in twips
    void picLeft_Click();
    void picRight_Click();
    void picLeft_MouseMove();
    void picRight_MouseMove();
    void picTranspare_MouseDown(const QMouseEvent& e);
    editor::ToolEnv ToolEnvironment();  // the colours and flag the picEdit handlers pass on

    // What the dialogs, questions and file commands go through.
    std::unique_ptr<shell::Ui> own_ui_;
    shell::Ui& ui;         // dialogs and message boxes
    shell::ComDlg comdlg;  // the file dialogs and the last path they returned
    // What the file commands ask through; built once, since none of it changes.
    files::DocumentEnv fileEnv_{.ui = ui,
                                .comdlg = comdlg,
                                .window = this,
                                .wait = [this](decoder::Job& job) { return WaitForPicture(job); }};
    // Waits for a picture's decoder while the window repaints and can be moved by its strip.
    std::optional<decoder::Answer> WaitForPicture(decoder::Job& job);
    bool spareDecoderStarted_ = false;

    // The session (session.cpp).
    std::unique_ptr<RecoveryKeeper> recovery_;  // none unless KeepRecoveryCopies was called
    bool sessionEnding_ = false;                // EndSession ran
    bool answeredForLogout_ = false;            // CommitData asked; no change since
    // Shutdown; false when the window must stay open (the save chosen at the question failed).
    bool Form_Unload();

    shell::WindowDrag windowDrag_{this};  // dragging the title strip or the bare window
};

}  // namespace app
