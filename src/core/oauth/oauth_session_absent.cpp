#include "oauth/oauth_session.h"

namespace briefels {

// Built without Qt NetworkAuth (its source was not to be had for this
// platform): every sign-in and refresh ends at once, saying why.

class OAuthFlow {};

namespace {

OAuthResult notBuiltIn() {
    return {.failure = OAuthFailure::notBuiltIn,
            .text = "Deze versie van Briefels kan niet inloggen via de website van de provider.",
            .tokens = {}};
}

} // namespace

OAuthSignIn::OAuthSignIn(OAuthProvider, std::chrono::milliseconds) {}

OAuthSignIn::~OAuthSignIn() = default;

void OAuthSignIn::start(const std::string&, OpenBrowser, Done done) {
    done(notBuiltIn());
}

void OAuthSignIn::cancel() {}

int OAuthSignIn::listenerPort() const {
    return 0;
}

OAuthResult refreshOAuthTokens(const OAuthProvider&, const std::string&, std::chrono::milliseconds) {
    return notBuiltIn();
}

} // namespace briefels
