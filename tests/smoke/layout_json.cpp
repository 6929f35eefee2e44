// Run at build time: writes what the smoke tests need of the window's layout (app/layout.h) as
// JSON, so that they take the title strip's free point and the window's least size from the
// layout rather than from numbers of their own.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "app/layout.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    namespace layout = app::layout;
    const QSize least = layout::LeastSize();
    const QJsonObject out{
        {"least_width", least.width()},
        {"least_height", least.height()},
        {"title_height", layout::PixelRow("picTitle").h},
        // The free part of the title strip runs from the menu button's right edge to the close
        // button, which sits this far left of the window's right edge.
        {"menu_right", layout::MenuButtonRect().right() + 1},
        {"close_from_right", layout::PixelRow("Image2").x},
    };
    QFile file(QFile::decodeName(argv[1]));
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(out).toJson()) < 0) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
