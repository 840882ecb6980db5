#pragma once

#include <functional>

namespace briefels {

// Runs one blocking call on a worker thread of its own. Meanwhile the
// user-interface thread waits in an event loop that paints, follows resizes
// and answers the window manager, but leaves the user's input alone; what the
// user did during the call is dropped when it ends, so that nothing acts in
// the middle of a run, nor afterwards on controls that were off when used.
// Returns once the work is done, also when the program is asked to quit.
void runOnWorkerThread(const std::function<void()>& work);

} // namespace briefels
