/*
 * Winsock implementation of the socket calls. Opening a socket and asking the host name first go
 * through winsockStarted, which runs WSAStartup once. Winsock errors are translated by
 * errnoFromWinsock, so callers read errno values as on Linux. A socket is made non-inheritable at
 * creation and then switched to non-blocking with ioctlsocket; waiting uses WSAPoll.
 */
#include "platform/sockets.h"

#include <array>
#include <cerrno>
#include <vector>

namespace briefels {

namespace {

// Winsock wants WSAStartup before the first call; libcurl makes its own.
// Once per program, never undone: sockets may live until the end.
bool winsockStarted() {
    // The function-local static runs WSAStartup once, even with several threads. Its result is
    // kept when it failed too, so a failed start is never tried again.
    static const bool started = [] {
        WSADATA data{};
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

// errno for a Winsock error, so callers read one kind of error.
int errnoFromWinsock(int error) {
    switch (error) {
    case 0:
        return 0;
    // WSAEWOULDBLOCK is what a non-blocking connect reports while the handshake runs, so it
    // becomes EINPROGRESS, the value startConnect's callers wait on.
    case WSAEWOULDBLOCK:
    case WSAEINPROGRESS:
        return EINPROGRESS;
    case WSAEINTR:
        return EINTR;
    case WSAECONNREFUSED:
        return ECONNREFUSED;
    case WSAETIMEDOUT:
        return ETIMEDOUT;
    case WSAENETUNREACH:
        return ENETUNREACH;
    case WSAEHOSTUNREACH:
        return EHOSTUNREACH;
    case WSAEADDRNOTAVAIL:
        return EADDRNOTAVAIL;
    case WSAEAFNOSUPPORT:
        return EAFNOSUPPORT;
    case WSAECONNRESET:
        return ECONNRESET;
    case WSAEACCES:
        return EACCES;
    // Every other Winsock error becomes EIO, so callers can tell apart only the cases listed
    // above.
    default:
        return EIO;
    }
}

int lastError() {
    return errnoFromWinsock(::WSAGetLastError());
}

} // namespace

NativeSocket openNonBlockingSocket(int family, int type, int protocol) {
    if (!winsockStarted()) {
        errno = EIO;
        return noSocket;
    }
    // Not inherited: a program started later must not keep the connection open.
    const SOCKET s = ::WSASocketW(family, type, protocol, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) {
        errno = lastError();
        return noSocket;
    }
    u_long nonBlocking = 1;
    // If switching the mode fails, errno is taken before closesocket can change the last error,
    // and the half-made socket is closed again.
    if (::ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
        errno = lastError();
        ::closesocket(s);
        return noSocket;
    }
    return s;
}

int startConnect(NativeSocket socket, const void* address, std::size_t length) {
    if (::connect(socket, static_cast<const sockaddr*>(address), int(length)) == 0) {
        return 0;
    }
    return lastError();
}

int connectError(NativeSocket socket) {
    int error = 0;
    int size = sizeof error;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0) {
        return lastError();
    }
    // SO_ERROR gives a Winsock code rather than errno, so it goes through the same translation; 0
    // stays 0.
    return errnoFromWinsock(error);
}

int waitForSockets(std::span<PolledSocket> sockets, std::chrono::milliseconds limit) {
    std::vector<WSAPOLLFD> polled;
    polled.reserve(sockets.size());
    for (const PolledSocket& s : sockets) {
        polled.push_back({.fd = s.socket, .events = short(s.forWriting ? POLLOUT : POLLIN), .revents = 0});
    }
    const int ready = ::WSAPoll(polled.data(), ULONG(polled.size()), INT(limit.count()));
    // WSAPoll reports failure as SOCKET_ERROR, which is translated into errno before -1 is
    // returned, so callers read errors as on Linux.
    if (ready == SOCKET_ERROR) {
        errno = lastError();
        return -1;
    }
    for (std::size_t i = 0; i < sockets.size(); ++i) {
        sockets[i].ready = ready > 0 && polled[i].revents != 0;
    }
    return ready;
}

void shutDownSocket(NativeSocket socket) {
    ::shutdown(socket, SD_BOTH);
}

void shutDownSending(NativeSocket socket) {
    ::shutdown(socket, SD_SEND);
}

void closeSocket(NativeSocket socket) {
    ::closesocket(socket);
}

std::string machineName() {
    std::array<char, 256> buffer{};
    // gethostname is a Winsock call here, so it also needs the startup; if Winsock did not start,
    // the name is empty.
    if (!winsockStarted() || ::gethostname(buffer.data(), int(buffer.size() - 1)) != 0) {
        return {};
    }
    return buffer.data();
}

} // namespace briefels
