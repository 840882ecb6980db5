#pragma once

#include "platform/native_socket.h"

#include <vector>

namespace briefels::test {

// A port on 127.0.0.1 that nobody listens on: a connect to it is refused.
int closedPort();

// A port on 127.0.0.1 whose connection queue is full: a connect to it hangs
// until the client gives up, as with a server that does not answer at all.
class StalledPort final {
public:
    StalledPort();
    ~StalledPort();
    StalledPort(const StalledPort&) = delete;
    StalledPort& operator=(const StalledPort&) = delete;

    int port() const { return port_; }

private:
    void closeAll();
    [[noreturn]] void fail(const char* what);

    std::vector<NativeSocket> sockets_;
    int port_ = 0;
};

} // namespace briefels::test
