#pragma once

#include <functional>
#include <memory>

class QAbstractButton;
class QEventLoop;
class QObject;

namespace briefels {

// Runs one blocking call on a worker thread of its own. Meanwhile the
// user-interface thread waits in an event loop that paints, follows resizes
// and answers the window manager, but leaves the user's input alone; what the
// user did during the call is dropped when it ends, so that nothing acts in
// the middle of a run, nor afterwards on controls that were off when used.
// The exceptions are the run's stop button, while there is one, and a question
// that opens while the call runs.
// Returns once the work is done, also when the program is asked to quit.
void runOnWorkerThread(const std::function<void()>& work);

// The button that stops a run, shown and taking input for as long as this
// object lives: a click on it, or Escape in any window, clicks it while the
// run waits on the network. It also notes the program's quit, so that a window
// closed on the way out ends the run without asking. One at a time.
class RunStopButton final {
public:
    explicit RunStopButton(QAbstractButton& button);
    ~RunStopButton();
    RunStopButton(const RunStopButton&) = delete;
    RunStopButton& operator=(const RunStopButton&) = delete;

private:
    std::unique_ptr<QObject> quitWatcher_;
};

// The stop button of the run in progress, clicked as Escape would; false
// when no run has one.
bool clickRunStopButton();

// Whether the program was asked to quit while a call ran (the desktop
// session ends, SIGTERM): the run then ends after its session in progress.
bool quitDuringRun();

// Whether a run with a stop button is in progress.
bool runInProgress();

// Waits for a keyring call (platform/keyring_call.h) as runOnWorkerThread
// waits for its worker: the windows paint, the pointer says the program is
// busy, the user's input waits and is dropped afterwards. Escape, or a click
// on a KeyringGiveUpButton or on the run's stop button, gives the wait up;
// during a run, Escape also stops it, as the stop button does.
void waitForKeyring(QEventLoop& loop);

// While it lives, a click on the button, while shown and on, gives up a wait
// for the keyring: a dialog's Annuleren.
class KeyringGiveUpButton final {
public:
    explicit KeyringGiveUpButton(QAbstractButton& button);
    ~KeyringGiveUpButton();
    KeyringGiveUpButton(const KeyringGiveUpButton&) = delete;
    KeyringGiveUpButton& operator=(const KeyringGiveUpButton&) = delete;

private:
    QAbstractButton& button_;
};

} // namespace briefels
