#include "mail/tcp_connect.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

namespace briefels {

namespace {

bool isDomainCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.';
}

// gethostname() as it is when it already names a domain ("vm.example.org").
// Looking the name up instead could wait on a name server.
std::string fullyQualifiedHostName() {
    std::array<char, 256> buffer{};
    if (gethostname(buffer.data(), buffer.size() - 1) != 0) {
        return {};
    }
    const std::string name(buffer.data());
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos || dot == 0 || name.back() == '.' ||
        name.find("..") != std::string::npos ||
        !std::all_of(name.begin(), name.end(), isDomainCharacter)) {
        return {};
    }
    return name;
}

std::string addressLiteral(int socket) {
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
    return {};
}

} // namespace

int connectToFirst(const std::vector<SocketAddress>& addresses,
                   std::chrono::steady_clock::time_point deadline) {
    std::vector<pollfd> pending;
    int lastError = ECONNREFUSED;
    const auto closePending = [&pending] {
        for (const pollfd& p : pending) {
            close(p.fd);
        }
        pending.clear();
    };
    for (const SocketAddress& a : addresses) {
        const int s = socket(a.family, a.type | SOCK_CLOEXEC | SOCK_NONBLOCK, a.protocol);
        if (s < 0) {
            lastError = errno;
            continue;
        }
        if (connect(s, reinterpret_cast<const sockaddr*>(&a.address), a.length) == 0) {
            closePending();
            return s;
        }
        if (errno != EINPROGRESS) {
            lastError = errno;
            close(s);
            continue;
        }
        pending.push_back({s, POLLOUT, 0});
    }
    while (!pending.empty()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            lastError = ETIMEDOUT;
            break;
        }
        const int ready =
            poll(pending.data(), pending.size(), int(std::min<long long>(left.count(), 60000)));
        if (ready < 0 && errno != EINTR) {
            lastError = errno;
            break;
        }
        for (std::size_t i = 0; ready > 0 && i < pending.size();) {
            if (pending[i].revents == 0) {
                ++i;
                continue;
            }
            const int s = pending[i].fd;
            int error = 0;
            socklen_t size = sizeof error;
            if (getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
                error = errno;
            }
            pending.erase(pending.begin() + std::ptrdiff_t(i));
            if (error == 0) {
                closePending();
                return s;
            }
            lastError = error;
            close(s);
        }
    }
    closePending();
    errno = lastError;
    return -1;
}

std::string ehloName(int socket) {
    std::string name = fullyQualifiedHostName();
    if (name.empty()) {
        name = addressLiteral(socket);
    }
    return name;
}

bool connectTimedOut() {
    return errno == ETIMEDOUT;
}

SocketWait waitForSocket(int socket, bool forWriting, std::chrono::steady_clock::time_point until) {
    pollfd waiting{.fd = socket, .events = short(forWriting ? POLLOUT : POLLIN), .revents = 0};
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
        return SocketWait::timedOut;
    }
    const int ready = poll(&waiting, 1, int(std::min<long long>(left.count(), 60000)));
    if (ready == 0) {
        return std::chrono::steady_clock::now() >= until ? SocketWait::timedOut : SocketWait::ready;
    }
    // An interrupted wait is tried again by the caller, as any early wake-up.
    return ready > 0 || errno == EINTR ? SocketWait::ready : SocketWait::failed;
}

} // namespace briefels
