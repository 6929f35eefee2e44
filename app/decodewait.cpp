#include "app/decodewait.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QProgressDialog>
#include <QSocketNotifier>
#include <QTimer>
#include <deque>
#include <memory>

namespace app {

namespace {

int& Depth() {
    static int depth = 0;
    return depth;
}

// Input that came while a picture decoded, for its receivers once the wait is over.
struct HeldEvent {
    QPointer<QObject> receiver;
    std::unique_ptr<QEvent> event;
};

std::deque<HeldEvent>& Held() {
    static std::deque<HeldEvent> held;
    return held;
}

bool IsInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::ContextMenu:
        case QEvent::ShortcutOverride:
            return true;
        default:
            return false;
    }
}

bool IsDrag(QEvent::Type type) {
    return type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop;
}

// Whether the widget lies in `window` itself, not in a window of its own (a progress window, a
// message box) that `window` parents.
bool InWindow(QObject* receiver, const QWidget* window) {
    return static_cast<QWidget*>(receiver)->window() == window;
}

// Holds the window's input while a picture decodes, and until what came meanwhile is handled;
// Esc cancels the decode. Only the window's own input: the progress window, a question or a
// dialog, each a window of its own, answers as ever.
class InputHold : public QObject {
  public:
    // The wait running now; restored when a wait inside it ends.
    struct Wait {
        QWidget* window = nullptr;
        std::function<bool(QObject*)> passes;
        std::function<void()> cancel;
    };

    static InputHold& Instance() {
        static InputHold* hold = new InputHold;  // lives as long as the program
        return *hold;
    }

    Wait& Current() { return current_; }
    void Hold(bool on) {
        if (on == installed_) return;
        installed_ = on;
        if (on) {
            qApp->installEventFilter(this);
        } else {
            qApp->removeEventFilter(this);
        }
    }

  protected:
    bool eventFilter(QObject* receiver, QEvent* e) override {
        const QEvent::Type type = e->type();
        const bool input = IsInput(type), drag = IsDrag(type);
        if ((!input && !drag) || !receiver->isWidgetType()) return false;
        const Wait& w = current_;
        if (!InWindow(receiver, w.window)) return false;
        if (drag) {
            e->ignore();  // nothing may be dropped meanwhile
            return true;
        }
        const bool escape = (type == QEvent::KeyPress || type == QEvent::KeyRelease) &&
                            static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape;
        if (escape && Depth() > 0) {
            if (type == QEvent::KeyPress && w.cancel) w.cancel();
            return true;
        }
        if (type == QEvent::ShortcutOverride) return true;
        const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
                           type == QEvent::MouseButtonRelease;
        if (Depth() > 0 && mouse && w.passes && w.passes(receiver)) return false;
        Held().push_back({receiver, std::unique_ptr<QEvent>(e->clone())});
        return true;
    }

  private:
    InputHold() = default;
    Wait current_;
    bool installed_ = false;
};

// The held input, in the order it came, handed on once the load that held it is done (from the
// event loop, after the picture is placed). Input held by a wait that one of these starts joins
// the end of the same queue, and is handed on with it.
void Replay() {
    if (Depth() > 0) return;
    // Not into a window a message box blocks (a load's notice): once it is answered.
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(20, qApp, Replay);
        return;
    }
    InputHold::Instance().Hold(false);
    InputHold::Instance().Current() = {};
    while (Depth() == 0 && !Held().empty()) {
        HeldEvent next = std::move(Held().front());
        Held().pop_front();
        if (next.receiver) QCoreApplication::sendEvent(next.receiver, next.event.get());
    }
}

}  // namespace

bool Waiting() {
    return Depth() > 0;
}

std::optional<decoder::Answer> WaitForDecoder(decoder::Job& job, QWidget* window,
                                              const std::function<bool(QObject*)>& passes) {
    if (job.Wait(0)) return job.Result();
    QEventLoop loop;
    bool cancelled = false;
    auto cancel = [&] {
        cancelled = true;
        job.Cancel();
        loop.quit();
    };
    InputHold& hold = InputHold::Instance();
    const InputHold::Wait outer = hold.Current();
    hold.Current() = {window, passes, cancel};
    hold.Hold(true);
    ++Depth();
    std::unique_ptr<QProgressDialog> progress;
    bool busy = false;
    QSocketNotifier answer(job.Socket(), QSocketNotifier::Read);
    QObject::connect(&answer, &QSocketNotifier::activated, &loop, [&] {
        if (job.ReadAvailable()) loop.quit();
    });
    QTimer shown;
    shown.setSingleShot(true);
    QObject::connect(&shown, &QTimer::timeout, &loop, [&] {
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        busy = true;
        progress =
            std::make_unique<QProgressDialog>(kProgressLabel, kProgressCancel, 0, 0, window);
        progress->setWindowTitle(window ? window->windowTitle() : QString());
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(0);
        progress->setAutoClose(false);
        progress->setAutoReset(false);
        // Its button, or Esc while it has the keyboard.
        QObject::connect(progress.get(), &QProgressDialog::canceled, &loop, cancel);
        QObject::connect(progress.get(), &QDialog::rejected, &loop, cancel);
        progress->show();
    });
    shown.start(kShowProgressMs);
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, [&] {
        job.Cancel();
        loop.quit();
    });
    bound.start(kDecodeWallMs);
    // Returns at the answer, a cancel, or the end of the session (QCoreApplication::exit).
    loop.exec();
    if (!job.Finished()) cancelled = true;
    answer.setEnabled(false);
    if (progress) progress->disconnect(&loop);
    progress.reset();
    if (busy) QGuiApplication::restoreOverrideCursor();
    --Depth();
    // What came meanwhile waits for the caller to place the picture, and the window's input
    // stays held until it is handled.
    hold.Current() = outer.window ? outer : InputHold::Wait{window, {}, {}};
    if (Depth() == 0) {
        if (Held().empty()) {
            hold.Hold(false);
            hold.Current() = {};
        } else {
            QTimer::singleShot(0, qApp, Replay);
        }
    }
    if (cancelled) {
        job.Cancel();
        return std::nullopt;
    }
    return job.Result();
}

}  // namespace app
