#pragma once

#include <chrono>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace briefels {

// One address of a server, as the name lookup gave it.
struct SocketAddress {
    int family = 0;
    int type = 0;
    int protocol = 0;
    sockaddr_storage address{};
    socklen_t length = 0;
};

// A stream socket connected to one of the addresses before the deadline, or
// -1 with errno set (ETIMEDOUT when the deadline passed first). All addresses
// are tried at once and the first to answer wins, so that an address that
// never answers (IPv6 dropped on the way) leaves the time to the others. Only
// the TCP handshake counts; what the server says afterwards is not waited for.
int connectToFirst(const std::vector<SocketAddress>& addresses,
                   std::chrono::steady_clock::time_point deadline);

// The name to give in EHLO: the machine's fully qualified domain name, or,
// when its name has no domain, the address literal of the socket's local
// end ("[192.0.2.1]", "[IPv6:2001:db8::1]"). A bare host name is refused by
// many servers.
std::string ehloName(int socket);

// After connectToFirst gave -1: whether the deadline passed first.
bool connectTimedOut();

enum class SocketWait { ready, timedOut, failed };

// Waits until the socket can be read (or written) or the moment has come.
SocketWait waitForSocket(int socket, bool forWriting, std::chrono::steady_clock::time_point until);

} // namespace briefels
