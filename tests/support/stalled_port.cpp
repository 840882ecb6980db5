/*
 * Makes loopback ports for connection failures. `closedPort` binds a socket to a free port and
 * closes it, so nothing listens there. `StalledPort` fills the queue of a listener that never
 * accepts, so further handshakes wait. It keeps every socket it opened in `sockets_` and closes
 * them all on destruction, or on failure before the constructor throws.
 */
#include "stalled_port.h"

#include "platform/sockets.h"

#include <cerrno>
#include <stdexcept>

namespace briefels::test {

namespace {

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 asks the system for a free port, read back afterwards with `getsockname`.
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

int closedPort() {
    const NativeSocket s = openNonBlockingSocket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    bind(s, reinterpret_cast<sockaddr*>(&address), length);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    closeSocket(s);
    return ntohs(address.sin_port);
}

StalledPort::StalledPort() {
    // A listener that never accepts, with the smallest backlog...
    const NativeSocket listener = openNonBlockingSocket(AF_INET, SOCK_STREAM, 0);
    // The socket is recorded before the check, so `fail` closes it too; `closeAll` skips
    // `noSocket` entries.
    sockets_.push_back(listener);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (listener == noSocket ||
        bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener, 0) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        fail("cannot set up a stalled port");
    }
    port_ = ntohs(address.sin_port);
    // ...whose queue two connections fill, so that the next handshake waits.
    for (int i = 0; i < 2; ++i) {
        const NativeSocket filler = openNonBlockingSocket(AF_INET, SOCK_STREAM, 0);
        sockets_.push_back(filler);
        const sockaddr_in target = loopback(port_);
        if (filler == noSocket) {
            fail("cannot fill the stalled port's queue");
        }
        const int started = startConnect(filler, &target, sizeof target);
        // A non-blocking connect still under way reports `EINPROGRESS`, which counts as success
        // here.
        if (started != 0 && started != EINPROGRESS) {
            fail("cannot fill the stalled port's queue");
        }
    }
}

StalledPort::~StalledPort() {
    closeAll();
}

void StalledPort::closeAll() {
    for (const NativeSocket s : sockets_) {
        if (s != noSocket) {
            closeSocket(s);
        }
    }
    sockets_.clear();
}

// A constructor that throws never runs the destructor, so the sockets are closed here before the
// exception leaves.
void StalledPort::fail(const char* what) {
    closeAll();
    throw std::runtime_error(what);
}

} // namespace briefels::test
