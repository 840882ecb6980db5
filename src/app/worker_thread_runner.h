#pragma once

#include <functional>

class QAbstractButton;

namespace briefels {

// Runs one blocking call on a worker thread of its own. Meanwhile the
// user-interface thread waits in an event loop that paints, follows resizes
// and answers the window manager, but leaves the user's input alone; what the
// user did during the call is dropped when it ends, so that nothing acts in
// the middle of a run, nor afterwards on controls that were off when used.
// The one exception is the run's stop button, while there is one.
// Returns once the work is done, also when the program is asked to quit.
void runOnWorkerThread(const std::function<void()>& work);

// The button that stops a run, shown and taking input for as long as this
// object lives: a click on it, or Escape in any window, clicks it while the
// run waits on the network. One at a time.
class RunStopButton final {
public:
    explicit RunStopButton(QAbstractButton& button);
    ~RunStopButton();
    RunStopButton(const RunStopButton&) = delete;
    RunStopButton& operator=(const RunStopButton&) = delete;
};

// The stop button of the run in progress, clicked as Escape would; false
// when no run has one.
bool clickRunStopButton();

// Whether the program was asked to quit while a call ran (the desktop
// session ends, SIGTERM): the run then ends after its session in progress.
bool quitDuringRun();

} // namespace briefels
