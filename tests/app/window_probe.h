#pragma once

#include "app/mainwindow.h"

namespace app {

// The real window with the parts that tests and benchmarks drive or look at in reach. The
// window keeps them private; the probe names them one by one, and nothing else may.
class FrmMainProbe : public FrmMain {
  public:
    using FrmMain::FrmMain;

    // The document of a window that was not built as a probe (the program's own).
    static const files::Document& DocumentOf(const FrmMain& w) { return w.doc_; }

    // The document, and its parts by their own names.
    files::Document& doc = doc_;
    files::DocumentEnv& fileEnv = fileEnv_;
    using FrmMain::ed;
    QString& TgtPath = doc_.TgtPath;
    QString& TgtFile = doc_.TgtFile;
    bool& Modified = doc_.Modified;

    using FrmMain::DragX;
    using FrmMain::DragY;

    using FrmMain::Image1;
    using FrmMain::Image2;
    using FrmMain::imgBig;
    using FrmMain::imgSmall;
    using FrmMain::imgTool;
    using FrmMain::Label3;
    using FrmMain::lblTranspare;
    using FrmMain::mnuPop;
    using FrmMain::mnuPopSave;
    using FrmMain::mnuPopSaveNew;
    using FrmMain::mnuQuit;
    using FrmMain::picEdit;
    using FrmMain::picLeft;
    using FrmMain::picPalet;
    using FrmMain::picRight;
    using FrmMain::PicSheet;
    using FrmMain::picTarget;
    using FrmMain::picTitle;
    using FrmMain::picTranspare;
    using FrmMain::Picture1;

    using FrmMain::picEdit_MouseDown;
    using FrmMain::picEdit_MouseMove;
    using FrmMain::picEdit_MouseUp;
    using FrmMain::picTarget_DragDrop;
};

}  // namespace app
