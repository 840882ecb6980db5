/*
 * Keeps the built-in provider table and the lookups over it. builtInOAuthProviders builds the
 * table once. readOAuthProviders lays the settings file's client ids and secrets over a copy and
 * appends the user's own definitions. findOAuthProvider, oauthProviderForServer and signInProvider
 * then pick a provider by id or by SMTP host, and unregisteredProviderText says in Dutch why one
 * cannot be used.
 */
#include "oauth/oauth_provider.h"

#include "files/ini_file.h"
#include "oauth/own_provider.h"

#include <algorithm>
#include <cctype>

namespace briefels {

namespace {

// Endpoints and scopes as each provider documents them for SMTP (checked
// December 2026): learn.microsoft.com, "Authenticate an IMAP, POP or SMTP
// connection using OAuth"; developers.google.com, "OAuth 2.0 for desktop
// apps" and "OAuth 2.0 Mechanism" (Gmail). Microsoft's "common" tenant takes
// personal accounts (Outlook.com, Hotmail, Live) and work accounts alike; its
// "Mobile and desktop applications" take http://localhost with any port.
std::vector<OAuthProvider> makeBuiltIn() {
    // The client ids and the one secret come from build settings; a build that leaves an id empty
    // yields a provider whose registered() is false until the settings file supplies one.
    return {
        {
            .id = "microsoft",
            .name = "Microsoft",
            .authorizationUrl = "https://login.microsoftonline.com/common/oauth2/v2.0/authorize",
            .tokenUrl = "https://login.microsoftonline.com/common/oauth2/v2.0/token",
            .scope = "https://outlook.office.com/SMTP.Send offline_access",
            .smtpHosts = {"smtp-mail.outlook.com", "smtp.office365.com"},
            .smtpPort = 587,
            .mechanism = BearerMechanism::Xoauth2,
            .redirect = RedirectRule::localhost,
            .clientId = BRIEFELS_MICROSOFT_CLIENT_ID,
            .clientSecret = {},
            .fault = {},
        },
        {
            .id = "google",
            .name = "Google",
            .authorizationUrl = "https://accounts.google.com/o/oauth2/v2/auth",
            .tokenUrl = "https://oauth2.googleapis.com/token",
            .scope = "https://mail.google.com/",
            .smtpHosts = {"smtp.gmail.com"},
            .smtpPort = 587,
            .mechanism = BearerMechanism::Xoauth2,
            .redirect = RedirectRule::loopbackIp,
            .clientId = BRIEFELS_GOOGLE_CLIENT_ID,
            .clientSecret = BRIEFELS_GOOGLE_CLIENT_SECRET,
            .fault = {},
        },
    };
}

// The four-iterator std::equal also requires equal lengths, so "SMTP.Gmail.com" matches
// "smtp.gmail.com" but "smtp.gmail.com." does not.
bool sameHost(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

const std::vector<OAuthProvider>& builtInOAuthProviders() {
    // A function-local static: built once, on the first call, with thread-safe initialisation, and
    // the same vector for every later caller.
    static const std::vector<OAuthProvider> providers = makeBuiltIn();
    return providers;
}

std::vector<OAuthProvider> readOAuthProviders(const INIFILE& ini,
                                              std::vector<OAuthProvider> providers) {
    for (OAuthProvider& provider : providers) {
        // The value already in the provider is the default, so an unset key keeps it; setting only
        // ClientId leaves the existing secret in place.
        provider.clientId = ini.ReadString("OAuth", provider.id + ".ClientId", provider.clientId);
        provider.clientSecret =
            ini.ReadString("OAuth", provider.id + ".ClientSecret", provider.clientSecret);
    }
    // Own providers are read against the list of providers passed in, so those ids are skipped
    // there. They are appended after that list, so oauthProviderForServer finds a host listed in
    // both in the passed-in provider first.
    for (OAuthProvider& own : readOwnOAuthProviders(ini, providers)) {
        providers.push_back(std::move(own));
    }
    return providers;
}

const OAuthProvider* findOAuthProvider(const std::vector<OAuthProvider>& providers,
                                       std::string_view id) {
    const auto found = std::find_if(providers.begin(), providers.end(),
                                    [&](const OAuthProvider& p) { return p.id == id; });
    return found == providers.end() ? nullptr : &*found;
}

const OAuthProvider* oauthProviderForServer(const std::vector<OAuthProvider>& providers,
                                            std::string_view host) {
    for (const OAuthProvider& provider : providers) {
        for (const std::string& smtpHost : provider.smtpHosts) {
            if (sameHost(smtpHost, host)) {
                return &provider;
            }
        }
    }
    return nullptr;
}

OAuthProvider signInProvider(const std::vector<OAuthProvider>& providers, std::string_view id,
                             const std::string& server) {
    // A given id is looked up by id alone; an id that matches nothing does not fall back to the
    // server's host.
    const OAuthProvider* found =
        id.empty() ? oauthProviderForServer(providers, server) : findOAuthProvider(providers, id);
    if (found != nullptr) {
        return *found;
    }
    // This provider gets no client id, so registered() is false and both a sign-in and a refresh
    // stop as unregistered.
    OAuthProvider unknown;
    unknown.id = id;
    unknown.name = server.empty() ? "deze server" : server;
    unknown.smtpHosts = {server};
    // The faults of every broken definition are joined, one per line. With none,
    // unregisteredProviderText falls back to the generic text naming the server.
    for (const OAuthProvider& provider : providers) {
        if (!provider.fault.empty()) {
            unknown.fault += (unknown.fault.empty() ? "" : "\n") + provider.fault;
        }
    }
    return unknown;
}

std::string unregisteredProviderText(const OAuthProvider& provider) {
    if (provider.registered()) {
        return {};
    }
    // A fault wins over the generic text, so a definition that has a client id but is broken still
    // shows what is wrong with it.
    if (!provider.fault.empty()) {
        return provider.fault;
    }
    return "Deze versie van Briefels is niet bij " + provider.name +
           " geregistreerd en kan daarom niet via de website van " + provider.name +
           " inloggen. Waar de provider een app-wachtwoord toestaat, kies dan "
           "\"Gebruikersnaam en wachtwoord\" met een app-wachtwoord (zie Help).";
}

} // namespace briefels
