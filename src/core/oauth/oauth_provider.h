#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace briefels {

class INIFILE;

// The SASL mechanism that carries the access token.
enum class BearerMechanism {
    Xoauth2,     // the older one, which every OAuth2 mail server knows
    OAuthBearer, // RFC 7628
};

// Where the browser brings the sign-in's answer: the loopback redirect URI
// each provider accepts for a desktop app, with any port (RFC 8252).
enum class RedirectRule {
    loopbackIp, // http://127.0.0.1:<port>/ (Google, and RFC 8252's advice)
    localhost,  // http://localhost:<port>, on 127.0.0.1 and ::1 (Microsoft)
};

// A provider whose SMTP server takes an OAuth2 access token in place of a
// password: where its sign-in page and token endpoint are, what to ask for,
// and this copy's registration with it.
struct OAuthProvider {
    std::string id;   // stable: the mail-provider table refers to it
    std::string name; // as the user knows it
    std::string authorizationUrl;
    std::string tokenUrl;
    std::string scope;
    std::vector<std::string> smtpHosts; // the servers that take its tokens
    int smtpPort = 587;                 // STARTTLS
    BearerMechanism mechanism = BearerMechanism::Xoauth2;
    RedirectRule redirect = RedirectRule::loopbackIp;
    std::string clientId;     // empty: this copy has no registration with it
    std::string clientSecret; // only where the provider issues one to desktop apps
    // Why its definition in the settings file does not work, in Dutch; empty when it does.
    std::string fault;

    // Whether this copy can sign in there: registered, with a working definition.
    bool registered() const { return !clientId.empty() && fault.empty(); }
};

// The providers with their built-in registrations (the build settings).
const std::vector<OAuthProvider>& builtInOAuthProviders();

// The providers with the registrations that the settings file overrides,
// [OAuth] <id>.ClientId and <id>.ClientSecret where set, and after them the
// providers of the user's own that the file defines (oauth/own_provider.h).
std::vector<OAuthProvider>
readOAuthProviders(const INIFILE& ini,
                   std::vector<OAuthProvider> providers = builtInOAuthProviders());

// The provider with this id, or none.
const OAuthProvider* findOAuthProvider(const std::vector<OAuthProvider>& providers,
                                       std::string_view id);
// The provider whose SMTP server this is (names compared without regard to
// case), or none.
const OAuthProvider* oauthProviderForServer(const std::vector<OAuthProvider>& providers,
                                            std::string_view host);

// The provider to sign in at: the one with this id, or without an id the one
// whose SMTP server this is; else one named after the server (keeping the id)
// that this copy has no registration with, which names the broken
// definitions of the settings file too: one of them may have been meant.
OAuthProvider signInProvider(const std::vector<OAuthProvider>& providers, std::string_view id,
                             const std::string& server);

// Why this provider's sign-in cannot be offered, for the user; empty when it can.
std::string unregisteredProviderText(const OAuthProvider& provider);

} // namespace briefels
