#pragma once

#include <QObject>
#include <QString>

class QLabel;
class QWidget;

// The window's own chrome: the pictures of the image buttons, their hover pictures and
// tooltips.
namespace app {

// The tooltip and the picture of imgTool(index): the tool's for a tool button, Undo's for the
// last one.
QString ToolTipText(int index);
QString ToolPicture(int index);

// Shows the named picture on an image button, drawn for the button's size at its device pixel
// ratio so that it is sharp on dense screens. Showing the picture already shown draws nothing.
void ShowPicture(QLabel* button, const QString& name);
// The name of the picture the button shows; empty when none.
QString ShownPicture(const QLabel* button);
// Draws again every picture shown on window's buttons, after its pixel ratio changed.
void RedrawPictures(QWidget* window);

// Keeps the pictures of a top-level window sharp: draws them again when the window is shown and
// when it moves to a screen of another pixel ratio. Owned by the window.
class PictureRatioWatch : public QObject {
  public:
    explicit PictureRatioWatch(QWidget* window);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* window_;
};

}  // namespace app
