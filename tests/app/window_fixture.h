#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "editor/tools.h"
#include "settings/ini.h"
#include "shell/fakeui.h"
#include "window_probe.h"

// A fresh editor window on the offscreen platform, started as the program starts it, with its
// settings file in a temporary folder. Events go through the real widgets.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        settings::SetIniPathForTesting(dir.filePath(QStringLiteral("tsubu.ini")));
        w = std::make_unique<app::FrmMainProbe>(&ui);
        w->Form_Load(commandLine);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    }
    void TearDown() override {
        if (w) w->hide();
        w.reset();
        settings::SetIniPathForTesting(QString());
    }

    // Mouse events on a widget at a position in its own coordinates. Moves carry the buttons
    // held, as a real pointer's do.
    static void Press(QWidget* target, QPointF pos, Qt::MouseButton b = Qt::LeftButton,
                      Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Send(target, QEvent::MouseButtonPress, pos, b, b, mods);
    }
    static void Move(QWidget* target, QPointF pos, Qt::MouseButtons held = Qt::LeftButton,
                     Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Send(target, QEvent::MouseMove, pos, Qt::NoButton, held, mods);
    }
    static void Release(QWidget* target, QPointF pos, Qt::MouseButton b = Qt::LeftButton,
                        Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Send(target, QEvent::MouseButtonRelease, pos, b, Qt::NoButton, mods);
    }
    static void Send(QWidget* target, QEvent::Type type, QPointF pos, Qt::MouseButton b,
                     Qt::MouseButtons held, Qt::KeyboardModifiers mods) {
        QMouseEvent e(type, pos, target->mapToGlobal(pos), b, held, mods);
        QApplication::sendEvent(target, &e);
    }

    // The centre of edit-view cell (c, r) in picEdit's widget coordinates (inside its frame).
    QPointF CellCentre(int c, int r) const {
        const int b = w->picEdit->border();
        return QPointF(b + 12 * c + 6, b + 12 * r + 6);
    }
    // A press and release in one cell, with optional moves through further cells in between.
    void Stroke(std::initializer_list<std::pair<int, int>> cells,
                Qt::MouseButton b = Qt::LeftButton) {
        auto it = cells.begin();
        Press(w->picEdit, CellCentre(it->first, it->second), b);
        QPointF last = CellCentre(it->first, it->second);
        for (++it; it != cells.end(); ++it) {
            last = CellCentre(it->first, it->second);
            Move(w->picEdit, last, b);
        }
        Release(w->picEdit, last, b);
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(w.get(), key, mods);
    }
    // The title strip's Undo button: it follows the buttons of the table's tools.
    app::ImageButton* UndoButton() const { return w->imgTool.at(editor::kTools.size()); }
    // Canvas pixel colour as RGB.
    qint64 Pixel(int x, int y) const { return w->ed.picTarget.Point(x, y); }

    QString commandLine;
    shell::FakeUi ui;  // answers dialogs and questions; records what was asked
    QTemporaryDir dir;
    std::unique_ptr<app::FrmMainProbe> w;
};
