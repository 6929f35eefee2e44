#pragma once

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <functional>

#include "layout.h"

namespace app {

// The window's own title strip: a teal band that carries the tool buttons and shows which tool
// is chosen with a lighter box behind its button.
class TitleStrip : public QWidget {
    Q_OBJECT
  public:
    explicit TitleStrip(QWidget* parent = nullptr) : QWidget(parent) {
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // The box behind button index (layout::ToolButtonRect), or none for -1.
    int highlighted() const { return highlighted_; }
    void SetHighlight(int index) {
        highlighted_ = index;
        update();
    }

    // The pointer over the strip; the window drag reads these.
    std::function<void(const QMouseEvent&)> MousePress, MouseMove, MouseRelease;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 128, 128));
        // A filled box with Step(32, 32) covers 33 pixels each way.
        if (highlighted_ >= 0) {
            const QRect box = layout::ToolButtonRect(highlighted_).adjusted(0, 0, 1, 1);
            p.fillRect(box, QColor(0, 160, 160));
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (MousePress) MousePress(*e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (MouseMove) MouseMove(*e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (MouseRelease) MouseRelease(*e);
    }

  private:
    int highlighted_ = 0;
};

}  // namespace app
