#pragma once

#include "platform/native_socket.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace briefels {

// One address of a server, as the name lookup gave it.
struct SocketAddress {
    int family = 0;
    int type = 0;
    int protocol = 0;
    // A sockaddr_in or sockaddr_in6; the size of sockaddr_storage on both systems.
    alignas(8) std::array<std::byte, 128> address{};
    std::size_t length = 0;
};

// A stream socket connected to one of the addresses before the deadline, or
// noSocket with errno set (ETIMEDOUT when the deadline passed first). All
// addresses are tried at once and the first to answer wins, so that an address
// that never answers (IPv6 dropped on the way) leaves the time to the others.
// Only the TCP handshake counts; what the server says afterwards is not waited for.
NativeSocket connectToFirst(const std::vector<SocketAddress>& addresses,
                            std::chrono::steady_clock::time_point deadline);

// The name to give in EHLO: the machine's fully qualified domain name, or,
// when its name has no domain, the address literal of the socket's local
// end ("[192.0.2.1]", "[IPv6:2001:db8::1]"). A bare host name is refused by
// many servers.
std::string ehloName(NativeSocket socket);

// After connectToFirst gave noSocket: whether the deadline passed first.
bool connectTimedOut();

enum class SocketWait { ready, timedOut, failed };

// Waits until the socket can be read (or written) or the moment has come.
SocketWait waitForSocket(NativeSocket socket, bool forWriting,
                         std::chrono::steady_clock::time_point until);

} // namespace briefels
