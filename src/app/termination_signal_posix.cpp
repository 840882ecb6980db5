#include "termination_signal.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

#include <QCoreApplication>
#include <QSocketNotifier>

namespace briefels {

namespace {

// The terminal or the session closing (SIGHUP), Ctrl+C in the terminal
// (SIGINT) and a log-out or kill (SIGTERM) all let a run log its session.
constexpr int quitSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The signal handler may only write a byte; the event loop does the rest.
int wakeUp[2] = {-1, -1};
QSocketNotifier* notifier = nullptr;
sigset_t handled; // of quitSignals, those not ignored from the start (nohup)

void onTermination(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeUp[1], &byte, 1);
}

} // namespace

QuitOnTermination::QuitOnTermination() {
    if (::pipe2(wakeUp, O_CLOEXEC | O_NONBLOCK) != 0) {
        return; // the signals then end the program as they always did
    }
    notifier = new QSocketNotifier(wakeUp[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [] {
        char byte = 0;
        while (::read(wakeUp[0], &byte, 1) > 0) {
        }
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = &onTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigemptyset(&handled);
    for (const int signal : quitSignals) {
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN &&
            ::sigaction(signal, &action, nullptr) == 0) {
            sigaddset(&handled, signal);
        }
    }
}

QuitOnTermination::~QuitOnTermination() {
    if (notifier == nullptr) {
        return;
    }
    for (const int signal : quitSignals) {
        if (sigismember(&handled, signal) == 1) {
            std::signal(signal, SIG_DFL);
        }
    }
    delete std::exchange(notifier, nullptr);
    ::close(wakeUp[0]);
    ::close(wakeUp[1]);
    wakeUp[0] = wakeUp[1] = -1;
}

} // namespace briefels
