#pragma once

#include <string>

namespace briefels {

// How a server wants the sender to log in.
enum class LoginKind {
    None,     // no log-in
    Password, // user name and password (or an app password)
    OAuth2,   // the sign-in page of the provider, then a token
};

// TLS from the first byte (465) or STARTTLS after the greeting.
enum class TlsMode { Implicit, StartTls };

// Where a lookup found the settings.
enum class SettingsSource { ProviderTable, DnsSrv, Autoconfig };

// The outgoing server for an address, as a lookup found it.
struct FoundSettings {
    std::string server;
    int port = 0;
    TlsMode tls = TlsMode::StartTls;
    LoginKind login = LoginKind::Password;
    std::string oauthProvider; // "microsoft" or "google" with OAuth2, else empty
    SettingsSource source = SettingsSource::ProviderTable;
};

} // namespace briefels
