#include "worker_thread_runner.h"

#include "platform/keyring_call.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>
#include <QWindow>

namespace briefels {

namespace {

constexpr int drainLimitMs = 1000;

bool quitRequested = false;

QPointer<QAbstractButton>& stopButton() {
    static QPointer<QAbstractButton> button;
    return button;
}

bool actsOnTheWindows(const QEvent& event) {
    switch (event.type()) {
    // Short-cut keys come from the key presses but reach the actions as events of their own.
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::Close:
        return event.spontaneous(); // from the user, not from the program itself
    default:
        return false;
    }
}

bool isEscape(const QEvent& event) {
    return (event.type() == QEvent::KeyPress || event.type() == QEvent::ShortcutOverride) &&
           static_cast<const QKeyEvent&>(event).key() == Qt::Key_Escape;
}

std::vector<QAbstractButton*>& keyringGiveUpButtons() {
    static std::vector<QAbstractButton*> buttons;
    return buttons;
}

// A click on the button, as the window or as the button itself receives it.
bool reachesButton(const QAbstractButton* button, const QObject& receiver, const QEvent& event) {
    if (button == nullptr || !button->isVisible() || !button->isEnabled() ||
        (event.type() != QEvent::MouseButtonPress && event.type() != QEvent::MouseButtonRelease)) {
        return false;
    }
    if (&receiver == button) {
        return true;
    }
    const QPoint at = static_cast<const QMouseEvent&>(event).globalPosition().toPoint();
    return &receiver == button->window()->windowHandle() &&
           button->rect().contains(button->mapFromGlobal(at));
}

class UserInputDropper final : public QObject {
public:
    explicit UserInputDropper(bool stopAllowed)
        : stopAllowed_(stopAllowed), modalBefore_(QApplication::activeModalWidget()) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!actsOnTheWindows(*event)) {
            return false;
        }
        // During a run a window may close: quitting asks every window, and
        // the main window ends the run after its session.
        if (stopAllowed_ && event->type() == QEvent::Close) {
            return false;
        }
        // A question that the run asks while it waits, such as whether to
        // stop and quit, takes its answer; Escape there answers it.
        if (stopAllowed_ && inQuestionOfTheRun(*watched)) {
            return false;
        }
        if (stopAllowed_ && isEscape(*event)) {
            clickRunStopButton();
            return true;
        }
        return !(stopAllowed_ && reachesButton(stopButton(), *watched, *event));
    }

private:
    bool inQuestionOfTheRun(const QObject& receiver) const {
        const QWidget* question = QApplication::activeModalWidget();
        if (question == nullptr || question == modalBefore_) {
            return false;
        }
        if (const auto* widget = qobject_cast<const QWidget*>(&receiver)) {
            return widget->window() == question;
        }
        return &receiver == question->windowHandle();
    }

    bool stopAllowed_;
    // The dialog that started the run, whose input waits like the rest.
    QPointer<QWidget> modalBefore_;
};

// Notes the program's quit before the windows are asked to close, so that
// they end the run without asking.
class QuitWatcher final : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Quit) {
            quitRequested = true;
        }
        return false;
    }
};

// The input of a keyring wait: Escape and the buttons that give it up.
class KeyringWaitInput final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!actsOnTheWindows(*event)) {
            return false;
        }
        if (isEscape(*event)) {
            if (event->type() == QEvent::KeyPress) {
                giveUpKeyringWait();
                clickRunStopButton();
            }
            return true;
        }
        const auto& giveUpButtons = keyringGiveUpButtons();
        if (std::any_of(giveUpButtons.begin(), giveUpButtons.end(),
                        [&](const QAbstractButton* button) {
                            return reachesButton(button, *watched, *event);
                        })) {
            if (event->type() == QEvent::MouseButtonRelease) {
                giveUpKeyringWait();
            }
            return true;
        }
        // The stop button takes its click: the run stops once the wait is over.
        if (reachesButton(stopButton(), *watched, *event)) {
            if (event->type() == QEvent::MouseButtonRelease) {
                giveUpKeyringWait();
            }
            return false;
        }
        return true;
    }
};

void dropPendingUserInput() {
    UserInputDropper dropper(false);
    QCoreApplication::instance()->installEventFilter(&dropper);
    // Until nothing is left to handle; the limit only guards against a flood.
    QCoreApplication::processEvents(QEventLoop::AllEvents, drainLimitMs);
}

} // namespace

void runOnWorkerThread(const std::function<void()>& work) {
    QEventLoop loop;
    std::atomic<bool> done = false;
    const std::unique_ptr<QThread> worker(QThread::create([&work, &done] {
        work();
        done = true;
    }));
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    if (!worker->isRunning() && !worker->isFinished()) {
        work(); // no thread to be had: wait the old way rather than not at all
        return;
    }
    {
        UserInputDropper dropper(true);
        QCoreApplication::instance()->installEventFilter(&dropper);
        loop.exec();
    }
    // The loop also ends when the program is asked to quit; the call does not.
    quitRequested = quitRequested || !done;
    worker->wait();
    dropPendingUserInput();
}

void waitForKeyring(QEventLoop& loop) {
    {
        KeyringWaitInput input;
        QCoreApplication::instance()->installEventFilter(&input);
        QApplication::setOverrideCursor(Qt::BusyCursor);
        loop.exec();
        QApplication::restoreOverrideCursor();
    }
    dropPendingUserInput();
}

KeyringGiveUpButton::KeyringGiveUpButton(QAbstractButton& button) : button_(button) {
    keyringGiveUpButtons().push_back(&button_);
}

KeyringGiveUpButton::~KeyringGiveUpButton() {
    auto& buttons = keyringGiveUpButtons();
    buttons.erase(std::find(buttons.begin(), buttons.end(), &button_));
}

RunStopButton::RunStopButton(QAbstractButton& button) : quitWatcher_(new QuitWatcher) {
    quitRequested = false; // a run of its own
    QCoreApplication::instance()->installEventFilter(quitWatcher_.get());
    stopButton() = &button;
    button.setEnabled(true);
    button.show();
}

// The focus the button took while the others were off goes back into the window.
RunStopButton::~RunStopButton() {
    if (QAbstractButton* button = stopButton()) {
        const bool hadFocus = button->hasFocus();
        button->hide();
        for (QWidget* next = button->nextInFocusChain(); hadFocus && next != button;
             next = next->nextInFocusChain()) {
            if (next->isVisible() && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus)) {
                next->setFocus(Qt::TabFocusReason);
                break;
            }
        }
    }
    stopButton() = nullptr;
}

bool quitDuringRun() {
    return quitRequested;
}

bool runInProgress() {
    return stopButton() != nullptr;
}

bool clickRunStopButton() {
    QAbstractButton* button = stopButton();
    if (button == nullptr || !button->isEnabled()) {
        return button != nullptr;
    }
    button->click();
    return true;
}

} // namespace briefels
