/*
 * Tests connectToFirst, which tries a list of socket addresses until one connects before a
 * deadline. It is run against three kinds of local port: a Listener whose kernel completes
 * handshakes, a StalledPort, and a closed port. Each case builds loopback IPv4 addresses and calls
 * connectToFirst with a 300 ms deadline. It then checks either the peer port of the returned
 * socket or the errno left behind on failure.
 */
#include "mail/tcp_connect.h"
#include "platform/sockets.h"
#include "stalled_port.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include <gtest/gtest.h>

namespace briefels {
namespace {

using Clock = std::chrono::steady_clock;

SocketAddress loopback(int port) {
    SocketAddress a;
    a.family = AF_INET;
    a.type = SOCK_STREAM;
    auto& v4 = reinterpret_cast<sockaddr_in&>(a.address);
    v4.sin_family = AF_INET;
    v4.sin_port = htons(static_cast<uint16_t>(port));
    v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.length = sizeof v4;
    return a;
}

// The remote port of a connected socket, which tells which of the addresses won.
int peerPort(NativeSocket socket) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length);
    return ntohs(peer.sin_port);
}

// A port that completes TCP handshakes (the kernel does, without accept).
class Listener {
public:
    // Binds to port 0 and listens with a backlog of 8, then reads back through getsockname the
    // port the kernel chose.
    Listener() : socket_(openNonBlockingSocket(AF_INET, SOCK_STREAM, 0)) {
        SocketAddress a = loopback(0);
        auto length = socklen_t(a.length);
        if (bind(socket_, reinterpret_cast<sockaddr*>(&a.address), length) != 0 ||
            listen(socket_, 8) != 0 ||
            getsockname(socket_, reinterpret_cast<sockaddr*>(&a.address), &length) != 0) {
            ADD_FAILURE() << std::strerror(errno);
        }
        port_ = ntohs(reinterpret_cast<sockaddr_in&>(a.address).sin_port);
    }
    ~Listener() { closeSocket(socket_); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    int port() const { return port_; }

private:
    NativeSocket socket_;
    int port_ = 0;
};

TEST(TcpConnectTest, TheFirstAddressToAnswerWinsWithinTheDeadline) {
    const Listener live;
    const test::StalledPort stalled;
    const int closed = test::closedPort();
    struct Case {
        const char* what;
        std::vector<int> ports;
        int connectedTo; // 0: none
        int error;
    };
    const Case cases[] = {
        {"one that answers", {live.port()}, live.port(), 0},
        {"refused, then one that answers", {closed, live.port()}, live.port(), 0},
        {"silent, then one that answers", {stalled.port(), live.port()}, live.port(), 0},
        {"refused only", {closed}, 0, ECONNREFUSED},
        {"silent only", {stalled.port()}, 0, ETIMEDOUT},
        {"silent and refused", {stalled.port(), closed}, 0, ETIMEDOUT},
        {"no address", {}, 0, ECONNREFUSED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SocketAddress> addresses;
        for (const int port : c.ports) {
            addresses.push_back(loopback(port));
        }

        // Cleared first, so a stale errno cannot pass the check on failure.
        errno = 0;
        const NativeSocket s =
            connectToFirst(addresses, Clock::now() + std::chrono::milliseconds(300));
        const int error = errno;

        if (c.connectedTo != 0) {
            ASSERT_NE(s, noSocket) << std::strerror(error);
            EXPECT_EQ(peerPort(s), c.connectedTo);
            closeSocket(s);
        } else {
            EXPECT_EQ(s, noSocket);
            EXPECT_EQ(error, c.error) << std::strerror(error);
        }
    }
}

} // namespace
} // namespace briefels
