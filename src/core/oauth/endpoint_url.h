#pragma once

#include <string>

namespace briefels {

// Whether the host is this computer itself: localhost, 127.0.0.0/8 or ::1.
bool loopbackHost(const std::string& host);

// Whether a provider's sign-in page or token endpoint may be used: https, or
// plain http to this computer itself, which no network in between sees. The
// URL is read as libcurl reads it, so the check is of the host it reaches.
bool allowedEndpoint(const std::string& url);

// The host of a URL as libcurl reads it; empty when it reads none.
std::string endpointHost(const std::string& url);

} // namespace briefels
