#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace briefels {

// base64url without padding (RFC 4648, section 5): safe in a URL as it is.
std::string base64Url(std::string_view bytes);

// That many bytes from the system's random source, as base64url: a secret
// nobody can guess, such as a sign-in's state or its PKCE verifier.
std::string randomBase64Url(std::size_t bytes);

} // namespace briefels
