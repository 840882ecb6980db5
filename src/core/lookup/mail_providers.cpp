#include "lookup/mail_providers.h"

#include <algorithm>
#include <array>

namespace briefels {

namespace {

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

std::string lowerAscii(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), asciiLower);
    return result;
}

// Every row was written on 15 December 2026 from the provider's own published
// documentation as known at that date (the address is given with each row);
// none was checked against the live page or server while writing.
const std::array<MailProvider, 10>& table() {
    static const std::array<MailProvider, 10> providers{{
        // support.google.com/mail/answer/7126229 (SMTP settings);
        // support.google.com/accounts/answer/185833 (app passwords, after 2-step verification).
        {"Gmail", {"gmail.com", "googlemail.com"}, "smtp.gmail.com", 587, TlsMode::StartTls,
         LoginKind::OAuth2, "google", true},
        // support.microsoft.com, "POP, IMAP, and SMTP settings for Outlook.com";
        // basic authentication ended for these accounts on 16 September 2024.
        {"Outlook.com",
         {"outlook.com", "hotmail.com", "hotmail.nl", "live.com", "live.nl", "msn.com"},
         "smtp-mail.outlook.com", 587, TlsMode::StartTls, LoginKind::OAuth2, "microsoft", false},
        // learn.microsoft.com, "How to set up a multifunction device or application to send
        // email using Microsoft 365" (SMTP AUTH client submission). Work domains are the
        // customer's own: found by server name only.
        {"Microsoft 365", {}, "smtp.office365.com", 587, TlsMode::StartTls, LoginKind::OAuth2,
         "microsoft", false},
        // help.yahoo.com/kb/SLN4075.html (server settings);
        // help.yahoo.com/kb/SLN15241.html (app passwords).
        {"Yahoo", {"yahoo.com", "yahoo.nl", "ymail.com", "rocketmail.com"},
         "smtp.mail.yahoo.com", 465, TlsMode::Implicit, LoginKind::Password, "", true},
        // support.apple.com/en-us/102525 (iCloud Mail server settings);
        // support.apple.com/en-us/102654 (app-specific passwords).
        {"iCloud", {"icloud.com", "me.com", "mac.com"}, "smtp.mail.me.com", 587,
         TlsMode::StartTls, LoginKind::Password, "", true},
        // kpn.com/service, "E-mail instellen in een e-mailprogramma" (KPN Mail).
        {"KPN", {"kpnmail.nl", "kpnplanet.nl", "planet.nl", "hetnet.nl", "telfort.nl"},
         "smtp.kpnmail.nl", 587, TlsMode::StartTls, LoginKind::Password, "", false},
        // ziggo.nl/klantenservice, "Instellingen voor je e-mailprogramma".
        {"Ziggo",
         {"ziggo.nl", "home.nl", "casema.nl", "chello.nl", "zeelandnet.nl", "quicknet.nl",
          "upcmail.nl"},
         "smtp.ziggo.nl", 587, TlsMode::StartTls, LoginKind::Password, "", false},
        // xs4all.nl/service, "E-mail instellen" (XS4ALL, now part of KPN).
        {"XS4ALL", {"xs4all.nl"}, "smtp.xs4all.nl", 587, TlsMode::StartTls,
         LoginKind::Password, "", false},
        // proton.me/support/protonmail-bridge-clients: Bridge runs on the user's own
        // computer and gives its own password; a paid plan is needed for it.
        {"Proton Mail Bridge", {"proton.me", "protonmail.com", "protonmail.ch", "pm.me"},
         "127.0.0.1", 1025, TlsMode::StartTls, LoginKind::Password, "", false},
        // odido.nl/klantenservice, "E-mail instellen" (formerly T-Mobile Thuis, Tele2 and
        // Online.nl; the least certain row of the table).
        {"Odido", {"t-mobilethuis.nl", "online.nl", "tele2.nl"}, "smtp.online.nl", 587,
         TlsMode::StartTls, LoginKind::Password, "", false},
    }};
    return providers;
}

} // namespace

std::span<const MailProvider> mailProviders() {
    return table();
}

std::string addressDomain(std::string_view address) {
    const std::size_t at = address.rfind('@');
    if (at == std::string_view::npos) {
        return std::string();
    }
    return lowerAscii(address.substr(at + 1));
}

const MailProvider* providerForAddress(std::string_view address) {
    const std::string domain = addressDomain(address);
    if (domain.empty()) {
        return nullptr;
    }
    for (const MailProvider& provider : table()) {
        if (std::find(provider.domains.begin(), provider.domains.end(), domain) !=
            provider.domains.end()) {
            return &provider;
        }
    }
    return nullptr;
}

const MailProvider* providerForServer(std::string_view server) {
    std::string host = lowerAscii(server);
    if (!host.empty() && host.back() == '.') {
        host.pop_back(); // a name as DNS gives it
    }
    for (const MailProvider& provider : table()) {
        // Proton's Bridge runs on this computer: so can any other server.
        if (provider.server == host && host != "127.0.0.1") {
            return &provider;
        }
    }
    return nullptr;
}

bool takesPassword(const FoundSettings& found) {
    if (found.login == LoginKind::Password) {
        return true;
    }
    const MailProvider* provider = providerForServer(found.server);
    return found.login == LoginKind::OAuth2 && provider != nullptr && provider->appPassword;
}

FoundSettings settingsOf(const MailProvider& provider) {
    return {std::string(provider.server),        provider.port, provider.tls, provider.login,
            std::string(provider.oauthProvider), SettingsSource::ProviderTable};
}

} // namespace briefels
