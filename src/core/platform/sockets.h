#pragma once

// The system's socket calls behind one set of names, for the mail connection
// and the sign-in's listener:
// descriptors on Linux, Winsock's SOCKET handles on Windows. The system's own
// headers come with it (getsockname, inet_ntop and the address structures are
// the same on both); include it in .cpp files only, as it brings <windows.h>.
// Errors are errno values on both systems.

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX // std::min and std::max, not <windows.h>'s macros
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <chrono>
#include <cstddef>
#include <span>
#include <string>

#include "platform/native_socket.h"

namespace briefels {

// A stream socket that does not block and is not inherited by programs started
// later; noSocket with errno set when there is none.
NativeSocket openNonBlockingSocket(int family, int type, int protocol);

// Starts connecting: 0 when connected at once, EINPROGRESS while the handshake
// is under way, otherwise the error.
int startConnect(NativeSocket socket, const void* address, std::size_t length);

// After the wait for a connect ended: 0 when connected, otherwise the error.
int connectError(NativeSocket socket);

struct PolledSocket {
    NativeSocket socket = noSocket;
    bool forWriting = false;
    bool ready = false; // set by waitForSockets: readable, writable, closed or failed
};

// Waits at most the time given for any of the sockets: the number ready, 0
// when the time ran out, -1 with errno set (EINTR: interrupted).
int waitForSockets(std::span<PolledSocket> sockets, std::chrono::milliseconds limit);

// Ends both directions: every wait on the socket returns at once.
void shutDownSocket(NativeSocket socket);
// Ends our direction only: the peer reads all we sent, then the end.
void shutDownSending(NativeSocket socket);
void closeSocket(NativeSocket socket);

// The machine's name as the system has it ("vm" or "vm.example.org"); empty
// when there is none.
std::string machineName();

} // namespace briefels
