// The window's controls and the handlers of their events. Where the controls sit is the table
// in layout.h; the session's life (start-up, the close, the end of the session) is session.cpp.
#include "mainwindow.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDrag>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QTimer>

#include "accessible.h"
#include "chrome.h"
#include "clipboard.h"
#include "decodewait.h"
#include "editor/tools.h"
#include "editor/transforms.h"
#include "editor/twips.h"
#include "editor/undo.h"
#include "inputmasks.h"
#include "layout.h"
#include "picture/kinds.h"
#include "resources/pictures.h"
#include "shell/qtui.h"
#include "titlestrip.h"

namespace app {

using editor::RGB;

namespace {

using layout::kToolButtons;
using layout::kUndoButton;

// A canvas drag carries this type with the id of the process it began in, so that only this
// window's canvas takes it (another copy of the program has its own drag start).
const QString kCanvasDragType = QStringLiteral("application/x-tsubu-canvas-drag");
QByteArray CanvasDragTag() {
    return QByteArray::number(QCoreApplication::applicationPid());
}
bool IsCanvasDrag(const QMimeData* d) {
    return d && d->hasFormat(kCanvasDragType) && d->data(kCanvasDragType) == CanvasDragTag();
}

}  // namespace

// A row of the key table: the key, the modifiers it needs, what it does and, for a command of
// the menu, its item, which shows the key beside its text.
struct FrmMain::KeyRule {
    enum class Mods { Any, OnlyCtrl, CtrlShift };  // of Shift, Ctrl and Alt: those, and no other
    Qt::Key key;
    Mods mods;
    void (*action)(FrmMain&);
    QAction* FrmMain::*item = nullptr;

    bool Holds(Qt::KeyboardModifiers held) const {
        switch (mods) {
            case Mods::Any:
                return true;
            case Mods::OnlyCtrl:
                return (held & kShiftKeys) == Qt::ControlModifier;
            case Mods::CtrlShift:
                return (held & kShiftKeys) == (Qt::ControlModifier | Qt::ShiftModifier);
        }
        return false;
    }
    QKeySequence Sequence() const {
        Qt::KeyboardModifiers held = Qt::NoModifier;
        if (mods != Mods::Any) held |= Qt::ControlModifier;
        if (mods == Mods::CtrlShift) held |= Qt::ShiftModifier;
        return QKeySequence(QKeyCombination(held, key));
    }
};

FrmMain::FrmMain(shell::Ui* ui_, QWidget* parent)
    : QWidget(parent),
      own_ui_(ui_ ? nullptr : std::make_unique<shell::QtUi>()),
      ui(ui_ ? *ui_ : *own_ui_),
      comdlg(ui) {
    // Before the window and its controls are first asked for.
    InstallAccessibility(staticMetaObject);
    setWindowTitle(QStringLiteral("tsubu"));
    setWindowFlag(Qt::FramelessWindowHint);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 224, 192));
    setPalette(pal);
    setAutoFillBackground(true);
    BuildControls();
    // Smaller, some control would be cut off; the restored placement is kept to it as well.
    setMinimumSize(layout::LeastSize());
    resize(layout::LeastSize());
}

FrmMain::~FrmMain() = default;

void FrmMain::BuildControls() {
    using layout::Px, layout::TwipsRow;
    picTitle = new TitleStrip(this);
    picTitle->MouseMove = [this](const QMouseEvent& e) { picTitle_MouseMove(e); };
    picTitle->MousePress = [this](const QMouseEvent& e) { windowDrag_.MousePress(e); };
    picTitle->MouseRelease = [this](const QMouseEvent& e) { windowDrag_.MouseRelease(e); };
    for (int i = 0; i < kToolButtons; ++i) {
        auto* b = new ImageButton(picTitle);
        b->resize(layout::ToolButtonRect(i).size());
        ShowPicture(b, ToolPicture(i));
        b->MouseMove = [this, i](const QMouseEvent& e) { imgTool_MouseMove(i, e); };
        b->MouseUp = [this, i](const QMouseEvent& e) { imgTool_MouseUp(i, e); };
        imgTool.push_back(b);
    }
    Image1 = new ImageButton(picTitle);
    Image1->setGeometry(layout::MenuButtonRect());
    ShowPicture(Image1, QStringLiteral("save_off"));
    Image1->MouseMove = [this](const QMouseEvent& e) { Image1_MouseMove(e); };
    Image1->Click = [this] { Image1_Click(); };
    Image2 = new ImageButton(picTitle);
    Image2->resize(Px(TwipsRow("Image2")).size());
    ShowPicture(Image2, QStringLiteral("close_off"));
    Image2->MouseMove = [this](const QMouseEvent& e) { Image2_MouseMove(e); };
    Image2->Click = [this] { Image2_Click(); };

    picEdit = new SurfaceView(ed.picEdit, 1, this);
    picEdit->setMouseTracking(true);
    picEdit->setAcceptDrops(true);
    // The edit view's handlers, like the tools they drive, take buttons and modifiers as masks:
    // the one place they are made.
    auto masked = [this](void (FrmMain::*handler)(int, int, double, double)) {
        return [this, handler](Qt::MouseButtons b, Qt::KeyboardModifiers m, QPointF at) {
            (this->*handler)(ButtonMask(b), ShiftMask(m), at.x(), at.y());
        };
    };
    picEdit->MouseDown = masked(&FrmMain::picEdit_MouseDown);
    picEdit->MouseMove = masked(&FrmMain::picEdit_MouseMove);
    picEdit->MouseUp = masked(&FrmMain::picEdit_MouseUp);
    picEdit->DragOver = [this](const QMimeData* d) { return picEdit_OLEDragOver(d); };
    picEdit->DragDrop = [this](const QMimeData* d, double, double) { picEdit_OLEDragDrop(d); };

    picTarget = new SurfaceView(ed.picTarget, 0, this);
    picTarget->MouseMove = [this](Qt::MouseButtons held, Qt::KeyboardModifiers, QPointF at) {
        picTarget_MouseMove(held, at);
    };
    picTarget->setAcceptDrops(true);
    picTarget->DropAction = Qt::MoveAction;
    picTarget->DragOver = [](const QMimeData* d) { return IsCanvasDrag(d); };
    picTarget->DragDrop = [this](const QMimeData*, double x, double y) {
        picTarget_DragDrop(x, y);
    };

    PicSheet = new QWidget(this);
    PicSheet->resize(width(), Px(TwipsRow("PicSheet").h));
    // The panel is a control of its own: the pointer over it neither drags the window nor
    // resets the hover pictures.
    PicSheet->setAttribute(Qt::WA_NoMousePropagation);
    Picture1 = new QWidget(PicSheet);
    Picture1->setGeometry(Px(TwipsRow("Picture1")));
    picPalet = new PaletteView(Picture1);
    picPalet->setGeometry(Px(TwipsRow("picPalet")));
    picPalet->MouseUp = [this](Qt::MouseButton b, QPointF at) { picPalet_MouseUp(b, at); };
    picLeft = new ColorBox(RGB(0, 0, 0), Picture1);
    picLeft->setGeometry(Px(TwipsRow("picLeft")));
    picLeft->Click = [this] { picLeft_Click(); };
    picLeft->MouseMove = [this] { picLeft_MouseMove(); };
    picRight = new ColorBox(RGB(255, 255, 255), Picture1);
    picRight->setGeometry(Px(TwipsRow("picRight")));
    picRight->Click = [this] { picRight_Click(); };
    picRight->MouseMove = [this] { picRight_MouseMove(); };
    picTranspare = new ColorBox(ed.TransColor, Picture1);
    picTranspare->setGeometry(Px(TwipsRow("picTranspare")));
    picTranspare->MouseDown = [this](const QMouseEvent& e) { picTranspare_MouseDown(e); };
    lblTranspare = new QLabel(QString::fromUtf16(kKeyColorName), Picture1);
    lblTranspare->setGeometry(Px(TwipsRow("lblTranspare")));
    Label3 = new ImageButton(PicSheet);
    Label3->setText(QStringLiteral("開く"));
    Label3->setGeometry(Px(TwipsRow("Label3")));
    Label3->Click = [this] { Label3_Click(); };
    imgBig = new ImageButton(PicSheet);
    imgBig->setGeometry(Px(TwipsRow("imgBig")));
    ShowPicture(imgBig, QStringLiteral("big"));
    imgBig->Click = [this] { imgBig_Click(); };
    imgSmall = new ImageButton(PicSheet);
    imgSmall->setGeometry(Px(TwipsRow("imgSmall")));
    ShowPicture(imgSmall, QStringLiteral("small"));
    imgSmall->Click = [this] { imgSmall_Click(); };
    lblSys = new QLabel(PicSheet);
    lblSys->setGeometry(Px(TwipsRow("lblSys")));

    mnuPop = new QMenu(this);
    mnuPopSave = mnuPop->addAction(QStringLiteral("上書き保存"));
    mnuPopSaveNew = mnuPop->addAction(QStringLiteral("名前をつけて保存"));
    mnuPop->addSeparator();
    mnuQuit = mnuPop->addAction(QStringLiteral("終了"));
    connect(mnuPopSave, &QAction::triggered, this, [this] { mnuPopSave_Click(); });
    connect(mnuPopSaveNew, &QAction::triggered, this, [this] { mnuPopSaveNew_Click(); });
    connect(mnuQuit, &QAction::triggered, this, [this] { mnuQuit_Click(); });
    // Each item shows its key beside its text. The key table runs the command; the shortcut
    // only shows, live while the menu itself has the focus, which it never takes.
    for (const KeyRule& rule : KeyTable()) {
        if (!rule.item) continue;
        (this->*rule.item)->setShortcut(rule.Sequence());
        (this->*rule.item)->setShortcutContext(Qt::WidgetShortcut);
    }

    new shell::EdgeResizer(this);  // no title bar, but a sizing frame
    new PictureRatioWatch(this);

    // What a screen reader calls the controls: the tools by their tooltips, and which is chosen.
    picTitle->setAccessibleName(QStringLiteral("ツール"));
    for (int i = 0; i < kToolButtons; ++i) {
        imgTool[std::size_t(i)]->setAccessibleName(ToolTipText(i));
        if (i != kUndoButton)
            imgTool[std::size_t(i)]->Checked = [this, i] {
                return ed.ToolNo == editor::ToolNoOf(std::size_t(i));
            };
    }
    Image1->setAccessibleName(QStringLiteral("メニュー"));
    Image2->setAccessibleName(QStringLiteral("終了"));
    Label3->setAccessibleName(Label3->text());
    imgBig->setAccessibleName(QStringLiteral("拡大"));
    imgSmall->setAccessibleName(QStringLiteral("縮小"));
    picEdit->setAccessibleName(QStringLiteral("編集画面"));
    picTarget->setAccessibleName(QStringLiteral("実寸の絵"));
    picPalet->setAccessibleName(QStringLiteral("パレット"));
    picLeft->NameByHolder(QStringLiteral("左ボタン"));
    picRight->NameByHolder(QStringLiteral("右ボタン"));
    picTranspare->setAccessibleName(QString::fromUtf16(kKeyColorName));
}

void FrmMain::resizeEvent(QResizeEvent*) {
    Form_Resize();
}

// The layout, on every resize.
void FrmMain::Form_Resize() {
    using layout::PixelRow;
    constexpr layout::Row title = PixelRow("picTitle"), edit = PixelRow("picEdit"),
                          target = PixelRow("picTarget"), sheet = PixelRow("PicSheet");
    const int w = width(), h = height();
    picTitle->setGeometry(title.x, title.y, w, title.h);
    picEdit->move(edit.x, edit.y);
    picTarget->move(picEdit->x() + picEdit->width() + target.x, target.y);
    Image2->move(layout::CloseButtonRect(w).topLeft());
    PicSheet->setGeometry(sheet.x, h - PicSheet->height() - sheet.y, w - 2 * sheet.x,
                          PicSheet->height());
    LayoutTools();
    LayoutPalette(*picPalet, ed.PalColors, *picLeft, *picRight, *picTranspare);
    update();  // the frame line is painted with the window
}

void FrmMain::paintEvent(QPaintEvent*) {
    // A 2-pixel frame line around the window in the button-shadow colour: the pixels a 2-pixel
    // pen along (1, 1, w - 2, h - 2) covers, filled as four bands rather than stroked.
    // The spare decoder starts once the window shows, so that it does not slow the start.
    if (!spareDecoderStarted_) {
        spareDecoderStarted_ = true;
        QTimer::singleShot(0, this, [] { decoder::StartSpare(); });
    }
    QPainter p(this);
    const QColor shadow(editor::ToQRgb(editor::kButtonShadow));
    const int w = width(), h = height();
    p.fillRect(0, 0, w, 2, shadow);
    p.fillRect(0, h - 2, w, 2, shadow);
    p.fillRect(0, 2, 2, h - 4, shadow);
    p.fillRect(w - 2, 2, 2, h - 4, shadow);
}

void FrmMain::LayoutTools() {
    for (int i = 0; i < int(imgTool.size()); ++i)
        imgTool[i]->setGeometry(layout::ToolButtonRect(i));
    HighlightTool(0);
}

void FrmMain::HighlightTool(int index) {
    picTitle->SetHighlight(index);
}

void FrmMain::keyPressEvent(QKeyEvent* e) {
    if (!Form_KeyDown(*e)) QWidget::keyPressEvent(e);
}

// The key table. After the keys of old come the ones every desktop program has: the file
// commands run the handlers their menu item and the Open label run, and Ctrl+Y redoes.
// Ctrl+Shift+Z stays nothing: it is Z with more than Ctrl.
std::span<const FrmMain::KeyRule> FrmMain::KeyTable() {
    using enum KeyRule::Mods;
    static constexpr KeyRule kKeys[] = {
        {Qt::Key_Escape, Any, [](FrmMain& w) { w.close(); }},
        {Qt::Key_F4, Any, [](FrmMain& w) { w.close(); }},
        {Qt::Key_Left, Any, [](FrmMain& w) { editor::ShiftImage(w.ed, editor::kShiftLeft); }},
        {Qt::Key_Up, Any, [](FrmMain& w) { editor::ShiftImage(w.ed, editor::kShiftUp); }},
        {Qt::Key_Right, Any, [](FrmMain& w) { editor::ShiftImage(w.ed, editor::kShiftRight); }},
        {Qt::Key_Down, Any, [](FrmMain& w) { editor::ShiftImage(w.ed, editor::kShiftDown); }},
        {Qt::Key_Z, OnlyCtrl, [](FrmMain& w) { editor::PopUndo(w.ed); }},
        {Qt::Key_Backspace, Any, [](FrmMain& w) { editor::PopUndo(w.ed); }},
        {Qt::Key_V, OnlyCtrl, [](FrmMain& w) { w.Paste(); }},
        {Qt::Key_C, OnlyCtrl, [](FrmMain& w) { w.Copy(); }},
        {Qt::Key_Y, OnlyCtrl, [](FrmMain& w) { editor::PopRedo(w.ed); }},
        {Qt::Key_S, OnlyCtrl, [](FrmMain& w) { w.mnuPopSave_Click(); }, &FrmMain::mnuPopSave},
        {Qt::Key_S, CtrlShift, [](FrmMain& w) { w.mnuPopSaveNew_Click(); },
         &FrmMain::mnuPopSaveNew},
        {Qt::Key_O, OnlyCtrl, [](FrmMain& w) { w.Label3_Click(); }},
        {Qt::Key_Q, OnlyCtrl, [](FrmMain& w) { w.mnuQuit_Click(); }, &FrmMain::mnuQuit},
    };
    return kKeys;
}

// The window sees keys before its controls, which never take the focus. A key of the table is
// taken even when no modifier rule of it holds.
bool FrmMain::Form_KeyDown(const QKeyEvent& e) {
    bool taken = false;
    for (const KeyRule& rule : KeyTable()) {
        if (rule.key != e.key()) continue;
        taken = true;
        if (rule.Holds(e.modifiers())) {
            rule.action(*this);
            break;
        }
    }
    return taken;
}

void FrmMain::mouseMoveEvent(QMouseEvent* e) {
    Form_MouseMove(*e);
}

void FrmMain::mousePressEvent(QMouseEvent* e) {
    windowDrag_.MousePress(*e);
}
void FrmMain::mouseReleaseEvent(QMouseEvent* e) {
    windowDrag_.MouseRelease(*e);
}

// The bare window: it drags the window and cools both title buttons.
void FrmMain::Form_MouseMove(const QMouseEvent& e) {
    windowDrag_.MouseMove(e);
    ShowPicture(Image1, QStringLiteral("save_off"));
    ShowPicture(Image2, QStringLiteral("close_off"));
}

// The title strip drags the window and cools the save button; the close button keeps its hot
// picture until the pointer crosses the bare window or the edit view.
void FrmMain::picTitle_MouseMove(const QMouseEvent& e) {
    windowDrag_.MouseMove(e);
    ShowPicture(Image1, QStringLiteral("save_off"));
}

void FrmMain::Image1_MouseMove(const QMouseEvent&) {
    Image1->setToolTip(QStringLiteral("自動保存"));
    ShowPicture(Image1, QStringLiteral("save_on"));
}

void FrmMain::Image2_MouseMove(const QMouseEvent&) {
    Image2->setToolTip(QStringLiteral("終了"));
    ShowPicture(Image2, QStringLiteral("close_on"));
}

void FrmMain::imgTool_MouseMove(int index, const QMouseEvent&) {
    imgTool[std::size_t(index)]->setToolTip(ToolTipText(index));
}
void FrmMain::imgTool_MouseUp(int index, const QMouseEvent&) {
    if (index == kUndoButton) {
        editor::PopUndo(ed);
        return;
    }
    ed.ToolNo = editor::ToolNoOf(std::size_t(index));
    HighlightTool(index);
}
void FrmMain::Image1_Click() {
    mnuPop->popup(QCursor::pos());
}
void FrmMain::Image2_Click() {
    close();
}
void FrmMain::mnuPopSave_Click() {
    files::FileSaveAs(doc_, fileEnv_);
}
void FrmMain::mnuPopSaveNew_Click() {
    files::SaveAs(doc_, fileEnv_);
}
void FrmMain::mnuQuit_Click() {
    close();
}
void FrmMain::Label3_Click() {
    files::OpenFile(doc_, fileEnv_);
}
void FrmMain::imgBig_Click() {
    editor::Enlarge(ed);
}
void FrmMain::imgSmall_Click() {
    editor::Shrink(ed);
}
editor::ToolEnv FrmMain::ToolEnvironment() {
    return {picLeft->BackColor(), picRight->BackColor(), &doc_.Modified};
}

void FrmMain::picEdit_MouseDown(int button, int shift, double x, double y) {
    editor::EditMouseDown(ed, ToolEnvironment(), button, shift, x, y);
}

void FrmMain::picEdit_MouseMove(int button, int shift, double x, double y) {
    // Over the edit view both title buttons show their normal pictures.
    ShowPicture(Image1, QStringLiteral("save_off"));
    ShowPicture(Image2, QStringLiteral("close_off"));
    editor::EditMouseMove(ed, ToolEnvironment(), button, shift, x, y);
}

void FrmMain::picEdit_MouseUp(int button, int shift, double x, double y) {
    editor::EditMouseUp(ed, ToolEnvironment(), button, shift, x, y);
}
// A list of local files may be dropped, and a picture as data (an image dragged from a web
// browser); text, links and the like are refused.
bool FrmMain::picEdit_OLEDragOver(const QMimeData* offered) {
    const QStringList types = OfferedTypes(offered);
    return (HasFileList(types) && !FirstLocalFile(offered->data(QStringLiteral("text/uri-list"))).isEmpty()) ||
           HasPictureData(types);
}

// A file list loads its first file; a picture as data is taken as a paste of it.
void FrmMain::picEdit_OLEDragDrop(const QMimeData* offered) {
    const Offer offer = ReadOffer(offered, OfferedTypes(offered));
    if (!offer.file.isEmpty()) {
        files::LoadDocument(doc_, offer.file, true, fileEnv_);
    } else if (!offer.picture.isEmpty()) {
        PastePictureData(offer.picture);
    }
}

// Ctrl+V: a file list naming a picture loads it as a drop of that file does; a picture as data
// goes on the canvas as one change. Anything else changes nothing and says nothing. Another
// program sends what it offers when asked, so the pointer shows the wait meanwhile.
void FrmMain::Paste() {
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
    const Offer offer = ReadOffer(offered, OfferedTypes(offered));
    QGuiApplication::restoreOverrideCursor();
    if (!offer.file.isEmpty()) {
        if (picture::FindPictureKind(QFileInfo(offer.file).fileName()))
            files::LoadDocument(doc_, offer.file, true, fileEnv_);
    } else if (!offer.picture.isEmpty()) {
        PastePictureData(offer.picture);
    }
}

// A picture that cannot be read changes nothing, as a clipboard without one does.
void FrmMain::PastePictureData(const QByteArray& bytes) {
    std::unique_ptr<decoder::Job> job = decoder::DecodeData(bytes);
    if (!job) return;
    const std::optional<decoder::Answer> answer = fileEnv_.wait(*job);
    if (answer && answer->picture) files::PastePicture(doc_, *answer->picture);
}

std::optional<decoder::Answer> FrmMain::WaitForPicture(decoder::Job& job) {
    const std::optional<decoder::Answer> answer =
        WaitForDecoder(job, this, [this](QObject* o) { return o == picTitle || o == this; });
    // The next picture's decoder, once this one is placed.
    QTimer::singleShot(0, this, [] { decoder::StartSpare(); });
    return answer;
}

// Ctrl+C: the canvas, its key colour transparent, for other programs.
void FrmMain::Copy() {
    QGuiApplication::clipboard()->setMimeData(CanvasMimeData(doc_));
}

// A move with only the left button held drags the canvas; the drag holds the pointer until the
// drop, so DragX and DragY keep the pixel it began at.
void FrmMain::picTarget_MouseMove(Qt::MouseButtons held, QPointF at) {
    if (held != Qt::LeftButton) return;
    DragX = std::int16_t(editor::DragPixel(at.x()));
    DragY = std::int16_t(editor::DragPixel(at.y()));
    auto* mime = new QMimeData;
    mime->setData(kCanvasDragType, CanvasDragTag());
    auto* drag = new QDrag(picTarget);  // Qt deletes it when the drag ends
    drag->setMimeData(mime);
    drag->setPixmap(
        resources::Picture(QStringLiteral("arrow"), QSize(32, 32), picTarget->devicePixelRatioF()));
    drag->setHotSpot(QPoint(16, 16));  // the four-way arrow's centre on the pointer
    drag->exec(Qt::MoveAction);
}

// Only a canvas drag reaches here, and only when dropped on the canvas: pixel to pixel, so a drop
// on the pixel the drag began at is one on its start at every display scale.
void FrmMain::picTarget_DragDrop(double x, double y) {
    editor::ShiftImage(
        ed, editor::DragDirection(DragX, DragY, editor::DragPixel(x), editor::DragPixel(y)));
}
// A release on the palette, at in twips; a release that picks no colour changes nothing.
void FrmMain::picPalet_MouseUp(Qt::MouseButton button, QPointF at) {
    const std::optional<int> index =
        PaletteIndexAt(at.x(), at.y(), picPalet->ScaleWidth(), picPalet->ScaleHeight());
    if (!index) return;
    const editor::ColorValue c = ed.PalColors[std::size_t(*index)];
    if (button == Qt::LeftButton) {
        picLeft->SetBackColor(c);
    } else {
        picRight->SetBackColor(c);
    }
}

void FrmMain::picLeft_Click() {
    picLeft->SetBackColor(picRight->BackColor());
}
void FrmMain::picRight_Click() {
    picRight->SetBackColor(picLeft->BackColor());
}
void FrmMain::picLeft_MouseMove() {
    picLeft->setToolTip(QStringLiteral("左ボタン"));
}
void FrmMain::picRight_MouseMove() {
    picRight->setToolTip(QStringLiteral("右ボタン"));
}

// The key colour goes in as a reference, so the box follows the colour wherever it is drawn.
void FrmMain::picTranspare_MouseDown(const QMouseEvent& e) {
    if (e.button() == Qt::LeftButton) {
        picLeft->SetBackColor(ed.TransColor);
    } else {
        picRight->SetBackColor(ed.TransColor);
    }
}

}  // namespace app
