#pragma once

#include "platform/native_socket.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace briefels {

// Ends a connection's socket at a deadline, whatever the code using it is
// waiting for: a shut-down socket makes every wait on it return at once. So
// no server, however slow or silent, holds a session past its deadline.
class SocketDeadline final {
public:
    SocketDeadline() = default;
    ~SocketDeadline();
    SocketDeadline(const SocketDeadline&) = delete;
    SocketDeadline& operator=(const SocketDeadline&) = delete;

    // Watches the socket from now on; one socket per object.
    void watch(NativeSocket socket, std::chrono::steady_clock::time_point deadline);
    // Closes the socket; from then on its number is no longer ours.
    void close(NativeSocket socket);
    bool passed() const;

private:
    void shutDownLocked();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    NativeSocket socket_ = noSocket;
    bool stopping_ = false;
    bool passed_ = false;
    std::thread thread_;
};

} // namespace briefels
