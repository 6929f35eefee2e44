#include "accessible.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPointer>
#include <optional>
#include <vector>

#include "colorbox.h"
#include "imagebutton.h"
#include "palette.h"
#include "surfaceview.h"
#include "titlestrip.h"

namespace app {

namespace {

// A left click at a point of target (its own coordinates), sent through the same handlers as a
// real one, from the event loop as a real one comes: a screen reader waits for the answer to an
// action, which must not wait for a dialog the click may open. Nothing once target is gone.
void ClickLater(QWidget* target, QPointF at) {
    QMetaObject::invokeMethod(
        target,
        [target, at] {
            const QPointF global = target->mapToGlobal(at);
            QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(target, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &release);
        },
        Qt::QueuedConnection);
}

// A widget worked by a click: a button whose press action is a click in its middle.
class ClickableAccessible : public QAccessibleWidget {
  public:
    explicit ClickableAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::PushButton) {}

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        if (action == pressAction()) ClickLater(widget(), QRectF(widget()->rect()).center());
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// An image button; one that stands for a choice is checkable, checked while it is the one
// chosen.
class ImageButtonAccessible : public ClickableAccessible {
  public:
    using ClickableAccessible::ClickableAccessible;

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (Control()->Checked) {
            s.checkable = true;
            const bool checked = Control()->Checked();
            s.checked = checked;
            told_ = checked;
        }
        return s;
    }

    // A state-change event when the checked state is no longer what a screen reader was told
    // (a button it never read counts as told unchecked).
    void ReportCheckedChange() {
        if (!Control()->Checked) return;
        const bool now = Control()->Checked();
        if (now == told_.value_or(false)) return;
        told_ = now;
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(widget(), changed);
        QAccessible::updateAccessibility(&event);
    }

  private:
    ImageButton* Control() const { return static_cast<ImageButton*>(widget()); }
    mutable std::optional<bool> told_;
};

// A colour cell of the palette: a button named by its colour, whose press action is a left
// click in the cell. The palette paints its cells, so they have no widgets of their own.
class PaletteCellAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    PaletteCellAccessible(PaletteView* palette, int index) : palette_(palette), index_(index) {}

    bool isValid() const override { return palette_ && index_ < palette_->CellCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return palette_ ? palette_->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return palette_ ? QAccessible::queryAccessibleInterface(palette_) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !isValid()) return {};
        return ColorName(palette_->CellColor(index_));
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect local = palette_->CellRect(index_).toAlignedRect();
        return QRect(palette_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::PushButton; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.invisible = !palette_ || !palette_->isVisible();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                 : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        if (action == pressAction() && isValid())
            ClickLater(palette_, palette_->CellRect(index_).center());
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    QPointer<PaletteView> palette_;
    int index_;
};

// The palette: a colour chooser whose children are its cells.
class PaletteAccessible : public QAccessibleWidget {
  public:
    explicit PaletteAccessible(PaletteView* palette)
        : QAccessibleWidget(palette, QAccessible::ColorChooser) {}
    ~PaletteAccessible() override {
        for (QAccessible::Id id : cells_) {
            if (id) QAccessible::deleteAccessibleInterface(id);
        }
    }

    int childCount() const override { return Palette()->CellCount(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        // Each cell keeps one interface for the palette's life, as a screen reader expects.
        if (cells_.size() < std::size_t(childCount())) cells_.resize(std::size_t(childCount()));
        QAccessible::Id& id = cells_[std::size_t(index)];
        if (!id)
            id = QAccessible::registerAccessibleInterface(
                new PaletteCellAccessible(Palette(), index));
        return QAccessible::accessibleInterface(id);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (std::size_t i = 0; i < cells_.size(); ++i) {
            if (cells_[i] && QAccessible::accessibleInterface(cells_[i]) == child) return int(i);
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPointF at = Palette()->mapFromGlobal(QPointF(x, y));
        for (int i = 0; i < childCount(); ++i) {
            if (Palette()->CellRect(i).contains(at)) return child(i);
        }
        return nullptr;
    }

  private:
    PaletteView* Palette() const { return static_cast<PaletteView*>(widget()); }
    mutable std::vector<QAccessible::Id> cells_;
};

// The class name of the main window (InstallAccessibility).
const char* windowClass = nullptr;

template <class Widget>
bool Is(const QString& key) {
    return key == QLatin1String(Widget::staticMetaObject.className());
}

// Qt asks with the class name of each class of the object, the most derived first.
QAccessibleInterface* InterfaceFor(const QString& key, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    if (Is<ImageButton>(key)) return new ImageButtonAccessible(static_cast<ImageButton*>(object));
    if (Is<ColorBox>(key)) return new ClickableAccessible(static_cast<ColorBox*>(object));
    if (Is<PaletteView>(key)) return new PaletteAccessible(static_cast<PaletteView*>(object));
    auto* widget = static_cast<QWidget*>(object);
    if (Is<SurfaceView>(key)) return new QAccessibleWidget(widget, QAccessible::Graphic);
    if (Is<TitleStrip>(key)) return new QAccessibleWidget(widget, QAccessible::ToolBar);
    if (windowClass && key == QLatin1String(windowClass))
        return new QAccessibleWidget(widget, QAccessible::Window);
    return nullptr;
}

}  // namespace

void InstallAccessibility(const QMetaObject& window) {
    windowClass = window.className();
    QAccessible::installFactory(InterfaceFor);
    ImageButton::AfterRelease = ReportCheckedChanges;
}

void ReportCheckedChanges(QWidget* parent) {
    if (!parent) return;
    for (ImageButton* button : parent->findChildren<ImageButton*>(Qt::FindDirectChildrenOnly)) {
        if (!button->Checked) continue;
        // Ours, since the factory made it.
        auto* iface =
            dynamic_cast<ImageButtonAccessible*>(QAccessible::queryAccessibleInterface(button));
        if (iface) iface->ReportCheckedChange();
    }
}

}  // namespace app
