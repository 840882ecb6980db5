#pragma once

#include <functional>

namespace briefels {

// Where a call that waits on the network runs. The program binds a runner that
// does the work on a worker thread while the window keeps painting; without a
// runner (tests of core), the work runs right here.
using BlockingRunner = std::function<void(const std::function<void()>& work)>;

// Installs a runner and returns the one it replaces.
BlockingRunner setBlockingRunner(BlockingRunner runner);

// Runs the work through the runner and returns when it is done. An exception
// thrown by the work reaches the caller.
void runBlocking(const std::function<void()>& work);

} // namespace briefels
