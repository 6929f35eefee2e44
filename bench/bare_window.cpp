// The floor for start-up: a bare Qt window showing one Japanese label.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("アイコン"));
    label.resize(476, 502);
    label.show();
    return QApplication::exec();
}
