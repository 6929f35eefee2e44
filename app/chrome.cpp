#include "chrome.h"

#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QVariant>

#include "editor/tools.h"
#include "resources/pictures.h"

namespace app {

namespace {
// The label property that remembers what a button shows, so that a redraw can draw it again.
constexpr char kPictureProperty[] = "tsubuPicture";
// And the pixel ratio it was drawn for, so that showing the window redraws only when that changed.
constexpr char kRatioProperty[] = "tsubuPictureRatio";

// The tool of a title-strip button; none for Undo.
const editor::ToolInfo* ToolOfButton(int index) {
    return editor::FindTool(editor::ToolNoOf(std::size_t(index)));
}
}  // namespace

QString ToolTipText(int index) {
    const editor::ToolInfo* tool = ToolOfButton(index);
    return tool ? QString::fromUtf16(tool->tooltip) : QStringLiteral("Undo");
}

QString ToolPicture(int index) {
    const editor::ToolInfo* tool = ToolOfButton(index);
    return tool ? QString::fromLatin1(tool->picture) : QStringLiteral("tool_undo");
}

static void DrawPicture(QLabel* button, const QString& name) {
    const qreal ratio = button->devicePixelRatioF();
    button->setProperty(kRatioProperty, ratio);
    button->setPixmap(resources::Picture(name, button->size(), ratio));
}

void ShowPicture(QLabel* button, const QString& name) {
    if (ShownPicture(button) == name) return;  // hover moves arrive many times a second
    button->setProperty(kPictureProperty, name);
    DrawPicture(button, name);
}

QString ShownPicture(const QLabel* button) {
    return button->property(kPictureProperty).toString();
}

void RedrawPictures(QWidget* window) {
    for (QLabel* button : window->findChildren<QLabel*>()) {
        const QString name = ShownPicture(button);
        if (!name.isEmpty() &&
            button->property(kRatioProperty).toReal() != button->devicePixelRatioF())
            DrawPicture(button, name);
    }
}

PictureRatioWatch::PictureRatioWatch(QWidget* window) : QObject(window), window_(window) {
    window_->installEventFilter(this);
}

bool PictureRatioWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ &&
        (event->type() == QEvent::Show || event->type() == QEvent::ScreenChangeInternal)) {
        RedrawPictures(window_);
    }
    return false;
}

}  // namespace app
