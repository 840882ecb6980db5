/*
 * Connects to whichever of a server's addresses answers first, picks the name to give in EHLO, and
 * waits on one socket against a deadline. Each system wait is capped by timeLeft, so callers loop
 * until the deadline really passes. connectToFirst leaves its last failure in errno for
 * connectTimedOut to read.
 */
#include "mail/tcp_connect.h"

#include "platform/sockets.h"

#include <algorithm>
#include <array>
#include <cerrno>

namespace briefels {

namespace {

bool isDomainCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.';
}

// The machine's name as it is when it already names a domain ("vm.example.org").
// Looking the name up instead could wait on a name server.
std::string fullyQualifiedHostName() {
    const std::string name = machineName();
    const std::size_t dot = name.find('.');
    // Refused: no dot, a leading or trailing dot, an empty label ("pc..lan") or any character but
    // letters, digits, hyphen and dot; ehloName then falls back to the address literal.
    if (dot == std::string::npos || dot == 0 || name.back() == '.' ||
        name.find("..") != std::string::npos ||
        !std::all_of(name.begin(), name.end(), isDomainCharacter)) {
        return {};
    }
    return name;
}

std::string addressLiteral(NativeSocket socket) {
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        return {};
    }
    std::array<char, INET6_ADDRSTRLEN> text{};
    if (local.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(local);
        if (inet_ntop(AF_INET, &v4.sin_addr, text.data(), text.size()) != nullptr) {
            return "[" + std::string(text.data()) + "]";
        }
    } else if (local.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(local);
        if (IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr)) {
            if (inet_ntop(AF_INET, &v6.sin6_addr.s6_addr[12], text.data(), text.size()) !=
                nullptr) {
                return "[" + std::string(text.data()) + "]";
            }
        } else if (inet_ntop(AF_INET6, &v6.sin6_addr, text.data(), text.size()) != nullptr) {
            return "[IPv6:" + std::string(text.data()) + "]";
        }
    }
    // Empty when getsockname or inet_ntop fails or the family is neither, and then ehloName gives
    // empty as well.
    return {};
}

// What is left of the time, in the steps the system's wait takes.
std::chrono::milliseconds timeLeft(std::chrono::steady_clock::time_point until) {
    // Rounded up, so 0.4 ms left waits 1 ms instead of returning at once, and capped at 60000 ms,
    // so a far deadline takes several waits.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    return std::min(left, std::chrono::milliseconds(60000));
}

} // namespace

NativeSocket connectToFirst(const std::vector<SocketAddress>& addresses,
                            std::chrono::steady_clock::time_point deadline) {
    std::vector<PolledSocket> pending;
    // Kept when no address is given, so an empty lookup reads as a refused connection.
    int lastError = ECONNREFUSED;
    const auto closePending = [&pending] {
        for (const PolledSocket& p : pending) {
            closeSocket(p.socket);
        }
        pending.clear();
    };
    for (const SocketAddress& a : addresses) {
        const NativeSocket s = openNonBlockingSocket(a.family, a.type, a.protocol);
        if (s == noSocket) {
            lastError = errno;
            continue;
        }
        const int started = startConnect(s, a.address.data(), a.length);
        // A connect done at once wins before the remaining addresses are tried, and the ones
        // already pending are closed.
        if (started == 0) {
            closePending();
            return s;
        }
        if (started != EINPROGRESS) {
            lastError = started;
            closeSocket(s);
            continue;
        }
        // The socket turns writable when its handshake has ended either way, and connectError
        // tells which.
        pending.push_back({.socket = s, .forWriting = true});
    }
    while (!pending.empty()) {
        const std::chrono::milliseconds left = timeLeft(deadline);
        if (left.count() <= 0) {
            lastError = ETIMEDOUT;
            break;
        }
        const int ready = waitForSockets(pending, left);
        // On EINTR the loop waits again with what time is left, and since ready is then negative
        // the scan below is skipped.
        if (ready < 0 && errno != EINTR) {
            lastError = errno;
            break;
        }
        // Erasing at i moves the next entry into place, so i only advances past sockets that are
        // not ready.
        for (std::size_t i = 0; ready > 0 && i < pending.size();) {
            if (!pending[i].ready) {
                ++i;
                continue;
            }
            const NativeSocket s = pending[i].socket;
            const int error = connectError(s);
            pending.erase(pending.begin() + std::ptrdiff_t(i));
            if (error == 0) {
                closePending();
                return s;
            }
            lastError = error;
            closeSocket(s);
        }
    }
    closePending();
    errno = lastError;
    return noSocket;
}

std::string ehloName(NativeSocket socket) {
    std::string name = fullyQualifiedHostName();
    if (name.empty()) {
        name = addressLiteral(socket);
    }
    return name;
}

bool connectTimedOut() {
    return errno == ETIMEDOUT;
}

SocketWait waitForSocket(NativeSocket socket, bool forWriting,
                         std::chrono::steady_clock::time_point until) {
    const std::chrono::milliseconds left = timeLeft(until);
    if (left.count() <= 0) {
        return SocketWait::timedOut;
    }
    PolledSocket waiting{.socket = socket, .forWriting = forWriting};
    const int ready = waitForSockets({&waiting, 1}, left);
    if (ready == 0) {
        // Because each wait is capped, a zero return before the moment counts as ready, so the
        // caller simply waits again.
        return std::chrono::steady_clock::now() >= until ? SocketWait::timedOut : SocketWait::ready;
    }
    // An interrupted wait is tried again by the caller, as any early wake-up.
    return ready > 0 || errno == EINTR ? SocketWait::ready : SocketWait::failed;
}

} // namespace briefels
