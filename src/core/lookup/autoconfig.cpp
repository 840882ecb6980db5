/*
 * Finds SMTP settings in a domain's client-autoconfiguration file. fetchAutoconfig downloads the
 * file with libcurl into a string through collect. parseAutoconfig walks that text with
 * QXmlStreamReader, passing each SMTP outgoingServer through readOutgoingServer and
 * settingsFromServer; the first one accepted is the result. The two steps share only the text, so
 * a file can be parsed without fetching it.
 */
#include "lookup/autoconfig.h"

#include "lookup/mail_providers.h"
#include "mail/curl_handles.h"

#include <QXmlStreamReader>

namespace briefels {

namespace {

// A real file is a few kilobytes.
constexpr std::size_t largestFile = 256 * 1024;

// libcurl write callback. Returning anything but bytes makes libcurl stop with a write error, so a
// body over 256 KiB, or a failed append, makes curl_easy_perform fail and fetchAutoconfig give
// nothing. No exception may pass back through libcurl, hence noexcept and the catch.
size_t collect(char* data, size_t size, size_t count, void* userData) noexcept {
    auto* text = static_cast<std::string*>(userData);
    const size_t bytes = size * count;
    if (text->size() + bytes > largestFile) {
        return 0; // ends the transfer
    }
    try {
        text->append(data, bytes);
    } catch (...) {
        return 0;
    }
    return bytes;
}

// The flags gather every authentication element of one server, as a file may list several.
struct OutgoingServer {
    std::string hostname;
    int port = 0;
    std::string socketType;
    bool password = false;
    bool oauth2 = false;
    bool none = false;
};

OutgoingServer readOutgoingServer(QXmlStreamReader& xml) {
    OutgoingServer server;
    // Starts inside an outgoingServer element and stops at its end tag. readElementText skips
    // nested children, so each step consumes one whole child. A port that is not a number becomes
    // 0.
    while (xml.readNextStartElement()) {
        const QString text = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        if (xml.name() == u"hostname") {
            server.hostname = text.toStdString();
        } else if (xml.name() == u"port") {
            server.port = text.toInt();
        } else if (xml.name() == u"socketType") {
            server.socketType = text.toStdString();
        } else if (xml.name() == u"authentication") {
            server.password |= text.startsWith(u"password-");
            server.oauth2 |= text == u"OAuth2";
            server.none |= text == u"none" || text == u"client-IP-address";
        }
    }
    return server;
}

bool plausibleHost(const std::string& host) {
    if (host.empty() || host.size() > 253) {
        return false;
    }
    for (const char c : host) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             (c >= '0' && c <= '9') || c == '.' || c == '-';
        if (!allowed) {
            return false; // a placeholder such as %EMAILDOMAIN%, or worse
        }
    }
    return true;
}

std::optional<FoundSettings> settingsFromServer(const OutgoingServer& server) {
    // Only SSL and STARTTLS pass, so a plain-text server is dropped, as is a port outside 1 to
    // 65535.
    const bool implicitTls = server.socketType == "SSL";
    if ((!implicitTls && server.socketType != "STARTTLS") || !plausibleHost(server.hostname) ||
        server.port <= 0 || server.port > 65535) {
        return std::nullopt;
    }
    FoundSettings found;
    found.server = server.hostname;
    found.port = server.port;
    found.tls = implicitTls ? TlsMode::Implicit : TlsMode::StartTls;
    found.source = SettingsSource::Autoconfig;
    const MailProvider* provider = providerForServer(server.hostname);
    // Example: a host outside the provider table offering OAuth2 and password-cleartext gets
    // Password. With no flag set, login keeps the FoundSettings default, Password.
    if (server.oauth2 && provider != nullptr && provider->login == LoginKind::OAuth2) {
        found.login = LoginKind::OAuth2; // only a provider we can sign in with
        found.oauthProvider = std::string(provider->oauthProvider);
    } else if (server.password || server.oauth2) {
        found.login = LoginKind::Password;
    } else if (server.none) {
        found.login = LoginKind::None;
    }
    return found;
}

} // namespace

std::string autoconfigUrl(const std::string& domain) {
    return "https://autoconfig." + domain + "/mail/config-v1.1.xml";
}

std::optional<std::string> fetchAutoconfig(const std::string& domain,
                                           const AutoconfigOptions& options) {
    const CurlEasy curl(curl_easy_init());
    if (!curl) {
        return std::nullopt;
    }
    std::string text;
    curl_slist* connectTo = nullptr;
    if (!options.connectTo.empty()) {
        connectTo = curl_slist_append(nullptr, options.connectTo.c_str());
    }
    const std::string url = autoconfigUrl(domain);
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    // The first request and every redirect, at most three, are limited to HTTPS.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 3L);
    // Keeps libcurl's timeout handling from using signals.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, long(options.timeoutSeconds));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &text);
    if (!options.trustFile.empty()) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, options.trustFile.c_str());
    }
    if (connectTo != nullptr) {
        curl_easy_setopt(handle, CURLOPT_CONNECT_TO, connectTo);
    }
    const CURLcode result = curl_easy_perform(handle);
    long status = 0;
    // A status other than 200, such as 404, gives nothing even though libcurl reported success.
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // Freed only after the transfer, which uses the list; freeing null does nothing.
    curl_slist_free_all(connectTo);
    if (result != CURLE_OK || status != 200) {
        return std::nullopt;
    }
    return text;
}

std::optional<FoundSettings> parseAutoconfig(const std::string& xmlText) {
    QXmlStreamReader xml(QByteArray::fromStdString(xmlText));
    // The root must be clientConfig; other top-level elements are skipped whole.
    if (!xml.readNextStartElement() || xml.name() != u"clientConfig") {
        return std::nullopt;
    }
    // Malformed XML makes readNextStartElement return false, which ends both loops.
    while (xml.readNextStartElement()) {
        if (xml.name() != u"emailProvider") {
            xml.skipCurrentElement();
            continue;
        }
        while (xml.readNextStartElement()) {
            if (xml.name() == u"outgoingServer" && xml.attributes().value(QStringLiteral("type")) == u"smtp") {
                // A rejected server does not end the search: readOutgoingServer leaves the reader
                // at its end tag, so the next sibling is tried.
                if (std::optional<FoundSettings> found = settingsFromServer(readOutgoingServer(xml))) {
                    return found;
                }
            } else {
                xml.skipCurrentElement();
            }
        }
    }
    return std::nullopt;
}

} // namespace briefels
