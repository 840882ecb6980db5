#include "platform/keyring_call.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace briefels {

namespace {

// The time the keyring's thread gets to end with the program. A call stuck
// inside the system's keyring keeps it: the end of the process takes it.
constexpr unsigned long threadStopLimitMs = 1000;

// One call's answer, shared by the keyring's thread and the caller, who may
// have stopped waiting long before it comes.
class PendingCall final {
public:
    void answer(KeyringReply reply) {
        {
            const std::lock_guard lock(mutex_);
            reply_ = std::move(reply);
        }
        answered_.notify_all();
    }

    std::optional<KeyringReply> reply() const {
        const std::lock_guard lock(mutex_);
        return reply_;
    }

    // For a caller off the main thread, which has no window to keep painting.
    std::optional<KeyringReply> waitForReply() {
        std::unique_lock lock(mutex_);
        answered_.wait_for(lock, keyringTimeLimit, [this] { return reply_.has_value(); });
        return reply_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable answered_;
    std::optional<KeyringReply> reply_;
};

// The main thread's wait in progress; the main thread alone touches it.
struct MainThreadWait {
    const PendingCall* call;
    QEventLoop* loop;
    bool givenUp = false;
};
MainThreadWait* mainThreadWait = nullptr;

SystemKeyring& systemKeyring() {
    static SystemKeyring keyring = startKeyringCall;
    return keyring;
}

KeyringWait& currentWait() {
    static KeyringWait wait = [](QEventLoop& loop) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    };
    return wait;
}

std::mutex outstandingMutex;
std::shared_ptr<PendingCall> outstanding; // the last call made

// The keyring's own thread, made with the first call and stopped with the application.
std::mutex threadMutex;
QThread* keyringThread = nullptr;
QObject* keyringWorker = nullptr; // lives on that thread

void stopKeyringThread() {
    const std::lock_guard lock(threadMutex);
    keyringThread->quit();
    if (keyringThread->wait(threadStopLimitMs)) {
        delete keyringThread;
    }
    keyringThread = nullptr;
    keyringWorker = nullptr;
}

QObject& worker() {
    const std::lock_guard lock(threadMutex);
    if (keyringWorker == nullptr) {
        keyringThread = new QThread;
        keyringThread->setObjectName(QStringLiteral("Briefels-sleutelbos"));
        keyringWorker = new QObject;
        keyringWorker->moveToThread(keyringThread);
        QObject::connect(keyringThread, &QThread::finished, keyringWorker, &QObject::deleteLater);
        keyringThread->start();
        qAddPostRoutine(stopKeyringThread);
    }
    return *keyringWorker;
}

void endMainThreadWait(const PendingCall& call) {
    if (mainThreadWait != nullptr && mainThreadWait->call == &call) {
        mainThreadWait->loop->quit();
    }
}

// Nothing thrown here may cross Qt's event loop: a call that cannot be made
// answers that there is no keyring.
void start(const KeyringRequest& request, const std::shared_ptr<PendingCall>& pending) {
    const auto answer = [pending](KeyringReply reply) {
        pending->answer(std::move(reply));
        if (QCoreApplication* application = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                application, [pending] { endMainThreadWait(*pending); }, Qt::QueuedConnection);
        }
    };
    try {
        systemKeyring()(request, answer);
    } catch (...) {
        answer({});
    }
}

KeyringReply waitOnMainThread(const PendingCall& pending) {
    QEventLoop loop;
    MainThreadWait wait{&pending, &loop};
    QTimer limit;
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer); // a coarse one may end 5 % early
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(keyringTimeLimit);
    if (!pending.reply()) {
        MainThreadWait* const outer = std::exchange(mainThreadWait, &wait);
        currentWait()(loop);
        mainThreadWait = outer;
    }
    if (std::optional<KeyringReply> reply = pending.reply()) {
        return std::move(*reply);
    }
    return {wait.givenUp ? KeyringStatus::givenUp : KeyringStatus::noAnswer, {}};
}

KeyringReply call(KeyringRequest request) {
    QCoreApplication* const application = QCoreApplication::instance();
    if (application == nullptr) {
        return {};
    }
    std::shared_ptr<PendingCall> pending;
    {
        const std::lock_guard lock(outstandingMutex);
        if (outstanding && !outstanding->reply()) {
            return {KeyringStatus::noAnswer, {}};
        }
        pending = outstanding = std::make_shared<PendingCall>();
    }
    QMetaObject::invokeMethod(
        &worker(), [request = std::move(request), pending] { start(request, pending); },
        Qt::QueuedConnection);
    if (QThread::currentThread() == application->thread()) {
        return waitOnMainThread(*pending);
    }
    if (std::optional<KeyringReply> reply = pending->waitForReply()) {
        return std::move(*reply);
    }
    return {KeyringStatus::noAnswer, {}};
}

} // namespace

KeyringReply readFromKeyring(const std::string& key) {
    return call({KeyringRequest::Kind::read, key, {}});
}

KeyringStatus writeToKeyring(const std::string& key, std::string_view secret) {
    return call({KeyringRequest::Kind::write, key, WipedText(std::string(secret))}).status;
}

KeyringStatus removeFromKeyring(const std::string& key) {
    return call({KeyringRequest::Kind::remove, key, {}}).status;
}

KeyringWait setKeyringWait(KeyringWait wait) {
    return std::exchange(currentWait(), std::move(wait));
}

SystemKeyring setSystemKeyring(SystemKeyring keyring) {
    return std::exchange(systemKeyring(), keyring);
}

void giveUpKeyringWait() {
    if (mainThreadWait != nullptr) {
        mainThreadWait->givenUp = true;
        mainThreadWait->loop->quit();
    }
}

} // namespace briefels
