#pragma once

#include "oauth/oauth_provider.h"
#include "oauth/redirect_request.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace briefels {

struct RedirectListenerLimits {
    std::chrono::milliseconds connection{std::chrono::seconds(10)}; // each browser connection
    int connectionsAtOnce = 8; // more wait in the system's queue until one ends
};

// The loopback listener of one sign-in (RFC 8252): a free port on the
// addresses of the provider's redirect rule, for the one redirect that
// carries our state. Every other request gets 400 and it waits on; one whose
// request line and headers outgrow largestRedirectHead gets 431. Each
// connection is answered and closed, at the latest after its time limit. The
// redirect gets a short Dutch page, with no token in it, and then the
// listener closes its ports and calls arrived once, on the thread it lives on.
// arrived must not destroy the listener: it is inside one of its handlers.
class RedirectListener final {
public:
    using Arrived = std::function<void(const RedirectVerdict&)>;

    RedirectListener(std::string state, RedirectListenerLimits limits, Arrived arrived);
    ~RedirectListener();
    RedirectListener(const RedirectListener&) = delete;
    RedirectListener& operator=(const RedirectListener&) = delete;

    // Listens on 127.0.0.1, and on ::1 as well for http://localhost where
    // this computer has IPv6; false when no port could be had.
    bool listen(RedirectRule rule);
    // Stops listening and drops the connections that were not answered.
    void close();

    int port() const;                // 0 when not listening
    std::string redirectUri() const; // the redirect_uri for the provider

private:
    class Ports;
    std::unique_ptr<Ports> ports_;
};

} // namespace briefels
