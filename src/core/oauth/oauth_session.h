#pragma once

#include "oauth/oauth_provider.h"
#include "oauth/oauth_tokens.h"
#include "oauth/redirect_listener.h"
#include "oauth/token_request.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace briefels {

class OAuthFlow;

// How long the user has for the provider's sign-in page.
inline constexpr std::chrono::minutes signInLimit{5};

struct OAuthSignInLimits {
    std::chrono::milliseconds signIn{signInLimit}; // the whole sign-in, tokens included
    RedirectListenerLimits listener;
    TokenRequestOptions tokenRequest;
};

// The authorization-code flow for a native app (RFC 6749, RFC 8252) with
// PKCE S256 (RFC 7636): the browser gets the sign-in page's address, a
// listener on the provider's loopback redirect receives the one redirect
// with our state (redirect_listener.h), and its code buys the tokens at the
// token endpoint on a thread of its own, so the window goes on meanwhile.
// Runs on the calling thread's event loop; done is called once, on that
// thread, never from inside start. The listener closes as soon as it is no
// longer needed: on success, failure, cancel, time-out and destruction.
class OAuthSignIn final {
public:
    using OpenBrowser = std::function<void(const std::string& url)>;
    using Done = std::function<void(const OAuthResult&)>;

    explicit OAuthSignIn(OAuthProvider provider, OAuthSignInLimits limits = {});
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

// Trades the refresh token for a new access token. Blocks: call it on the
// worker thread. A provider that sends no new refresh token leaves the old
// one in the result.
OAuthResult refreshOAuthTokens(const OAuthProvider& provider, const std::string& refreshToken,
                               const TokenRequestOptions& options = {});

} // namespace briefels
