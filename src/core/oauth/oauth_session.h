#pragma once

#include "oauth/oauth_provider.h"
#include "oauth/oauth_tokens.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace briefels {

class OAuthFlow;

// How long the user has for the provider's sign-in page.
inline constexpr std::chrono::minutes signInLimit{5};
// How long the token endpoint has to answer.
inline constexpr std::chrono::seconds tokenRequestLimit{30};

// The authorization-code flow for a native app (RFC 8252) with PKCE S256:
// a listener on http://127.0.0.1:<free port>/ receives the code that the
// provider's page sends through the browser, and the code buys the tokens.
// Runs on the calling thread's event loop; done is called once, on that
// thread. The listener closes as soon as it is no longer needed: on success,
// failure, cancel, time-out and destruction.
class OAuthSignIn final {
public:
    using OpenBrowser = std::function<void(const std::string& url)>;
    using Done = std::function<void(const OAuthResult&)>;

    OAuthSignIn(OAuthProvider provider, std::chrono::milliseconds limit = signInLimit);
    ~OAuthSignIn();
    OAuthSignIn(const OAuthSignIn&) = delete;
    OAuthSignIn& operator=(const OAuthSignIn&) = delete;

    // loginHint, an address, saves the user typing it on the sign-in page.
    void start(const std::string& loginHint, OpenBrowser openBrowser, Done done);
    // Stops waiting; done is called with OAuthFailure::cancelled.
    void cancel();
    // The port of the loopback listener; 0 before start and once closed.
    int listenerPort() const;

private:
    std::unique_ptr<OAuthFlow> flow_;
};

// Trades the refresh token for a new access token, waiting for the answer in
// an event loop of its own: call it on the worker thread. A provider that
// sends no new refresh token leaves the old one in the result.
OAuthResult refreshOAuthTokens(const OAuthProvider& provider, const std::string& refreshToken,
                               std::chrono::milliseconds limit = tokenRequestLimit);

} // namespace briefels
