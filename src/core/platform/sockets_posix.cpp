/*
 * Linux socket calls as thin wrappers on socket, connect, getsockopt, poll, shutdown and close.
 * Their errors are already errno values and pass through unchanged.
 */
#include "platform/sockets.h"

#include <array>
#include <cerrno>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace briefels {

NativeSocket openNonBlockingSocket(int family, int type, int protocol) {
    // Close-on-exec and non-blocking are set in the same call that makes the socket, with no
    // window in which another started program could inherit it.
    return ::socket(family, type | SOCK_CLOEXEC | SOCK_NONBLOCK, protocol);
}

int startConnect(NativeSocket socket, const void* address, std::size_t length) {
    if (::connect(socket, static_cast<const sockaddr*>(address), socklen_t(length)) == 0) {
        return 0;
    }
    return errno;
}

int connectError(NativeSocket socket) {
    // SO_ERROR holds the outcome of the non-blocking connect, and reading it clears it.
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
        return errno;
    }
    return error;
}

int waitForSockets(std::span<PolledSocket> sockets, std::chrono::milliseconds limit) {
    std::vector<pollfd> polled;
    polled.reserve(sockets.size());
    for (const PolledSocket& s : sockets) {
        polled.push_back({.fd = s.socket, .events = short(s.forWriting ? POLLOUT : POLLIN), .revents = 0});
    }
    const int ready = ::poll(polled.data(), polled.size(), int(limit.count()));
    for (std::size_t i = 0; i < sockets.size(); ++i) {
        // When poll fails (-1) or times out (0), every socket is marked not ready, and poll's
        // errno stays set for the caller.
        sockets[i].ready = ready > 0 && polled[i].revents != 0;
    }
    return ready;
}

void shutDownSocket(NativeSocket socket) {
    ::shutdown(socket, SHUT_RDWR);
}

void shutDownSending(NativeSocket socket) {
    ::shutdown(socket, SHUT_WR);
}

void closeSocket(NativeSocket socket) {
    ::close(socket);
}

std::string machineName() {
    std::array<char, 256> buffer{};
    // One byte is held back, so the zeroed buffer still ends in a terminator if the name fills it.
    if (::gethostname(buffer.data(), buffer.size() - 1) != 0) {
        return {};
    }
    return buffer.data();
}

} // namespace briefels
