#pragma once

#include "lookup/found_settings.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace briefels {

// One provider as its own documentation describes sending mail.
struct MailProvider {
    std::string_view name; // as the user knows it: "Gmail", "KPN"
    std::vector<std::string_view> domains; // of its addresses; none for work accounts
    std::string_view server;
    int port;
    TlsMode tls;
    LoginKind login;
    std::string_view oauthProvider; // "microsoft" or "google", matching the OAuth2 providers
    bool appPassword; // a password made for one program is accepted (or needed)
};

// The providers Dutch households use, in a fixed order.
std::span<const MailProvider> mailProviders();

// The provider whose addresses end in the domain of the address (the part after
// the last "@", case-insensitive), or null.
const MailProvider* providerForAddress(std::string_view address);

// The provider whose server this is (case-insensitive), or null: a work
// domain found through DNS still shows whose server it uses.
const MailProvider* providerForServer(std::string_view server);

// The domain of an address in lower case, or empty when it has none.
std::string addressDomain(std::string_view address);

// Whether the server takes a password: one that wants a password, or a
// provider that signs in but also takes an app password.
bool takesPassword(const FoundSettings& found);

// The settings for a provider's row.
FoundSettings settingsOf(const MailProvider& provider);

} // namespace briefels
