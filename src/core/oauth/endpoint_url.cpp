/*
 * Judges OAuth endpoint URLs by parsing them with libcurl's URL API, so the host that is checked
 * is the host libcurl reads. Loopback hosts are recognised by name or by Qt's address parsing.
 */
#include "oauth/endpoint_url.h"

#include <algorithm>
#include <memory>
#include <optional>

#include <QHostAddress>
#include <QString>

#include <curl/curl.h>

namespace briefels {

namespace {

struct UrlCleanup {
    void operator()(CURLU* url) const noexcept { curl_url_cleanup(url); }
};

struct PartCleanup {
    void operator()(char* part) const noexcept { curl_free(part); }
};

// One part of the URL, or none when it has none or is no URL.
std::optional<std::string> urlPart(const std::string& text, CURLUPart which) {
    // The CURLU handle and the returned part are owned by unique_ptrs with curl's own cleanup
    // functions, so every return path frees them.
    const std::unique_ptr<CURLU, UrlCleanup> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    char* part = nullptr;
    if (curl_url_get(url.get(), which, &part, 0) != CURLUE_OK) {
        return std::nullopt;
    }
    const std::unique_ptr<char, PartCleanup> owned(part);
    return std::string(part);
}

std::string lowerAscii(std::string text) {
    // Only A to Z are lowered, whatever the locale.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return text;
}

} // namespace

bool loopbackHost(const std::string& host) {
    std::string name = lowerAscii(host);
    // An IPv6 literal from a URL comes in brackets, as "[::1]". They are stripped so that
    // QHostAddress can parse "::1"; "[]" alone is left as it is.
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') {
        name = name.substr(1, name.size() - 2);
    }
    if (name == "localhost") {
        return true;
    }
    const QHostAddress address(QString::fromStdString(name));
    return !address.isNull() && address.isLoopback();
}

std::string endpointHost(const std::string& url) {
    return urlPart(url, CURLUPART_HOST).value_or(std::string());
}

bool allowedEndpoint(const std::string& url) {
    const std::optional<std::string> scheme = urlPart(url, CURLUPART_SCHEME);
    const std::string host = endpointHost(url);
    if (!scheme || host.empty() || urlPart(url, CURLUPART_USER)) {
        return false; // a user name in front of the host hides where it goes
    }
    const std::string kind = lowerAscii(*scheme);
    return kind == "https" || (kind == "http" && loopbackHost(host));
}

} // namespace briefels
