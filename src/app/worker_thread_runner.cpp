#include "worker_thread_runner.h"

#include <memory>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>

namespace briefels {

namespace {

constexpr int drainLimitMs = 1000;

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

class UserInputDropper final : public QObject {
protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        return actsOnTheWindows(*event);
    }
};

void dropPendingUserInput() {
    UserInputDropper dropper;
    QCoreApplication::instance()->installEventFilter(&dropper);
    // Until nothing is left to handle; the limit only guards against a flood.
    QCoreApplication::processEvents(QEventLoop::AllEvents, drainLimitMs);
}

} // namespace

void runOnWorkerThread(const std::function<void()>& work) {
    QEventLoop loop;
    const std::unique_ptr<QThread> worker(QThread::create([&work] { work(); }));
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    if (!worker->isRunning() && !worker->isFinished()) {
        work(); // no thread to be had: wait the old way rather than not at all
        return;
    }
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The loop also ends when the program is asked to quit; the call does not.
    worker->wait();
    dropPendingUserInput();
}

} // namespace briefels
