// The floor for input-to-screen latency: a bare Qt widget that fills one 12x12 box on press.
// The boxes sit where the editor's cells do (a 384x384 grid at 17, 53 in a 476x502 window), and
// a press turns its box black or back to white, so every press changes what the screen shows.
// Usage: bare_press [X Y]   (where the window goes; the latency timer keeps it beside the editor)
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

namespace {

constexpr QPoint kGridOrigin(17, 53);
constexpr int kCell = 12;

class Boxes : public QWidget {
  public:
    Boxes() {
        setWindowFlag(Qt::FramelessWindowHint);
        setFixedSize(476, 502);
        grid_.fill(Qt::white);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(255, 224, 192));
        p.drawImage(kGridOrigin, grid_);
    }
    void mousePressEvent(QMouseEvent* e) override {
        const QPoint at = e->position().toPoint() - kGridOrigin;
        if (!grid_.rect().contains(at)) return;
        const QRect box(at.x() / kCell * kCell, at.y() / kCell * kCell, kCell, kCell);
        const bool white = grid_.pixel(box.topLeft()) == qRgb(255, 255, 255);
        QPainter(&grid_).fillRect(box, white ? Qt::black : Qt::white);
        update(box.translated(kGridOrigin));
    }

  private:
    QImage grid_{384, 384, QImage::Format_RGB32};
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Boxes w;
    if (argc == 3)
        w.move(QString::fromLocal8Bit(argv[1]).toInt(), QString::fromLocal8Bit(argv[2]).toInt());
    w.show();
    return QApplication::exec();
}
