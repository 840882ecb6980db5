#include "stalled_port.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace briefels::test {

int closedPort() {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(s, reinterpret_cast<sockaddr*>(&address), length);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
}

namespace {

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

StalledPort::StalledPort() {
    // A listener that never accepts, with the smallest backlog...
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockets_.push_back(listener);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener, 0) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        fail("cannot set up a stalled port");
    }
    port_ = ntohs(address.sin_port);
    // ...whose queue two connections fill, so that the next handshake waits.
    for (int i = 0; i < 2; ++i) {
        const int filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockets_.push_back(filler);
        const sockaddr_in target = loopback(port_);
        if (filler < 0 ||
            (connect(filler, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0 &&
             errno != EINPROGRESS)) {
            fail("cannot fill the stalled port's queue");
        }
    }
}

StalledPort::~StalledPort() {
    closeAll();
}

void StalledPort::closeAll() {
    for (const int s : sockets_) {
        if (s >= 0) {
            close(s);
        }
    }
    sockets_.clear();
}

void StalledPort::fail(const char* what) {
    closeAll();
    throw std::runtime_error(what);
}

} // namespace briefels::test
