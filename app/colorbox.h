#pragma once

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <functional>

#include "editor/color.h"
#include "inputmasks.h"
#include "palette.h"

namespace app {

// A plain box whose background colour is a value of the editor: the current colour of a mouse
// button, or the key colour. System colours stay references and are resolved when painted.
// A screen reader sees a button; one that holds a button's colour is named by the button and
// the colour it holds ("左ボタン：黒").
class ColorBox : public QWidget {
    Q_OBJECT
  public:
    explicit ColorBox(editor::ColorValue back, QWidget* parent = nullptr)
        : QWidget(parent), back_(back) {
        setMouseTracking(true);
        setFocusPolicy(Qt::NoFocus);
    }

    editor::ColorValue BackColor() const { return back_; }
    void SetBackColor(editor::ColorValue c) {
        back_ = c;
        update();
        if (holder_.isEmpty()) return;
        // Told to a screen reader as a change only when it is one.
        const QString name = holder_ + u'：' + ColorName(back_);
        if (name != accessibleName()) setAccessibleName(name);
    }
    // Names the box after what it holds: holder is whose colour it is.
    void NameByHolder(const QString& holder) {
        holder_ = holder;
        SetBackColor(back_);
    }

    std::function<void(const QMouseEvent&)> MouseDown;
    std::function<void()> MouseMove;
    std::function<void()> Click;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), QColor(editor::ToQRgb(back_)));
    }
    void mousePressEvent(QMouseEvent* e) override {
        // Only the left, right and middle buttons exist for the handlers.
        if (MouseDown && (e->button() & kHandledButtons)) MouseDown(*e);
    }
    void mouseMoveEvent(QMouseEvent*) override {
        if (MouseMove) MouseMove();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (Click && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            Click();
    }

  private:
    editor::ColorValue back_;
    QString holder_;
};

}  // namespace app
