#include "mail/socket_deadline.h"

#include <sys/socket.h>
#include <unistd.h>

namespace briefels {

SocketDeadline::~SocketDeadline() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void SocketDeadline::watch(int socket, std::chrono::steady_clock::time_point deadline) {
    const std::lock_guard lock(mutex_);
    socket_ = socket;
    thread_ = std::thread([this, deadline] {
        std::unique_lock waiting(mutex_);
        if (!wake_.wait_until(waiting, deadline, [this] { return stopping_; })) {
            passed_ = true;
            shutDownLocked();
        }
    });
}

void SocketDeadline::close(int socket) {
    const std::lock_guard lock(mutex_);
    if (socket == socket_) {
        socket_ = -1;
    }
    ::close(socket);
}

bool SocketDeadline::passed() const {
    const std::lock_guard lock(mutex_);
    return passed_;
}

void SocketDeadline::shutDownLocked() {
    if (socket_ >= 0) {
        shutdown(socket_, SHUT_RDWR);
    }
}

} // namespace briefels
