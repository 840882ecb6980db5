#include "lookup/settings_lookup.h"

#include "lookup/autoconfig.h"
#include "lookup/mail_providers.h"

namespace briefels {

namespace {

constexpr int implicitTlsPort = 465;

// A server named by DNS may still be a known provider's (a work domain on
// Microsoft 365): its log-in comes from the table.
FoundSettings fromSrv(const SrvTarget& target) {
    const MailProvider* provider = providerForServer(target.host);
    FoundSettings found = provider != nullptr ? settingsOf(*provider) : FoundSettings{};
    found.server = target.host;
    found.port = target.port;
    found.tls = target.port == implicitTlsPort ? TlsMode::Implicit : TlsMode::StartTls;
    found.source = SettingsSource::DnsSrv;
    return found; // elsewhere a password: a submission server wants a log-in
}

// Goes into a DNS name and a web address: letters, digits, dots and hyphens only.
bool plausibleDomain(const std::string& domain) {
    if (domain.empty() || domain.size() > 253 || domain.front() == '.' || domain.back() == '.') {
        return false;
    }
    for (const char c : domain) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-')) {
            return false;
        }
    }
    return true;
}

std::string lowerAscii(std::string text) {
    for (char& c : text) {
        c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    return text;
}

} // namespace

bool isForeignServer(const std::string& address, const FoundSettings& found) {
    if (found.source == SettingsSource::ProviderTable ||
        providerForServer(found.server) != nullptr) {
        return false;
    }
    std::string host = lowerAscii(found.server);
    if (!host.empty() && host.back() == '.') {
        host.pop_back();
    }
    const std::string domain = addressDomain(address);
    return domain.empty() || (host != domain && !host.ends_with("." + domain));
}

std::optional<FoundSettings> lookUpSettings(const std::string& address,
                                            const LookupServices& services) {
    if (const MailProvider* provider = providerForAddress(address)) {
        return settingsOf(*provider);
    }
    const std::string domain = addressDomain(address);
    if (!plausibleDomain(domain)) {
        return std::nullopt;
    }
    if (const std::optional<SrvTarget> target = submissionServer(domain, services.resolver)) {
        return fromSrv(*target);
    }
    const std::optional<std::string> file =
        services.autoconfig ? services.autoconfig(domain) : fetchAutoconfig(domain);
    return file ? parseAutoconfig(*file) : std::nullopt;
}

} // namespace briefels
