#pragma once

#include <string>

namespace briefels {

// Proof Key for Code Exchange (RFC 7636): the sign-in page gets the
// challenge, the token request the verifier, so that a code caught on its way
// to the loopback listener is worth nothing to anyone else.
struct Pkce {
    std::string verifier;  // 43 characters of base64url from 32 random bytes
    std::string challenge; // S256: base64url of the verifier's SHA-256, no padding
};

Pkce makePkce();
std::string pkceChallenge(const std::string& verifier);

} // namespace briefels
