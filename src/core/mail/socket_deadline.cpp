/*
 * Arms one watcher thread per object that shuts the watched socket down once the deadline passes,
 * unless the destructor wakes it first. Every field is read and written under the one mutex, and
 * close() forgets the socket before closing it, so the watcher never shuts down a number the
 * system has since reused.
 */
#include "mail/socket_deadline.h"

#include "platform/sockets.h"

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

void SocketDeadline::watch(NativeSocket socket, std::chrono::steady_clock::time_point deadline) {
    const std::lock_guard lock(mutex_);
    socket_ = socket;
    thread_ = std::thread([this, deadline] {
        std::unique_lock waiting(mutex_);
        // The predicate form returns false only when the deadline came with stopping_ still unset.
        if (!wake_.wait_until(waiting, deadline, [this] { return stopping_; })) {
            passed_ = true;
            shutDownLocked();
        }
    });
}

void SocketDeadline::close(NativeSocket socket) {
    const std::lock_guard lock(mutex_);
    if (socket == socket_) {
        socket_ = noSocket;
    }
    closeSocket(socket);
}

bool SocketDeadline::passed() const {
    const std::lock_guard lock(mutex_);
    return passed_;
}

void SocketDeadline::shutDownLocked() {
    if (socket_ != noSocket) {
        shutDownSocket(socket_);
    }
}

} // namespace briefels
