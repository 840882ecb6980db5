#pragma once

#include <chrono>
#include <string>
#include <sys/socket.h>

namespace briefels {

// A stream socket connected to the address before the deadline, or -1 with
// errno set (ETIMEDOUT when the deadline passed first). Only the TCP
// handshake counts; what the server says afterwards is not waited for here.
int connectBefore(const sockaddr* address, socklen_t length, int family, int type, int protocol,
                  std::chrono::steady_clock::time_point deadline);

// The name to give in EHLO: the machine's fully qualified domain name, or,
// when its name has no domain, the address literal of the socket's local
// end ("[192.0.2.1]", "[IPv6:2001:db8::1]"). A bare host name is refused by
// many servers.
std::string ehloName(int socket);

} // namespace briefels
