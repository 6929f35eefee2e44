// The floor for start-up: a bare Qt window showing one Japanese label; given a picture, the
// label shows the picture instead, decoded scaled to fit the window as a bare program would.
#include <QApplication>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("アイコン"));
    label.resize(476, 502);
    if (argc > 1) {
        QImageReader reader(QString::fromLocal8Bit(argv[1]));
        reader.setAutoTransform(true);
        reader.setScaledSize(reader.size().scaled(label.size(), Qt::KeepAspectRatio));
        label.setPixmap(QPixmap::fromImage(reader.read()));
    }
    label.show();
    return QApplication::exec();
}
