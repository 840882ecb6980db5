#include "mail/blocking_call.h"

#include <exception>
#include <utility>

namespace briefels {

namespace {

BlockingRunner& currentRunner() {
    static BlockingRunner runner;
    return runner;
}

} // namespace

BlockingRunner setBlockingRunner(BlockingRunner runner) {
    return std::exchange(currentRunner(), std::move(runner));
}

void runBlocking(const std::function<void()>& work) {
    const BlockingRunner& runner = currentRunner();
    if (!runner) {
        work();
        return;
    }
    // The runner may run the work on another thread: carry its exception back.
    std::exception_ptr failure;
    runner([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace briefels
