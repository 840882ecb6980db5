#pragma once

#include <string>

namespace briefels {

// What a sign-in or a refresh brings. Both are secrets: they go to the SMTP
// server and the token store only, never into the log or a message.
struct OAuthTokens {
    std::string accessToken;  // opens SMTP for an hour or so
    std::string refreshToken; // gets the next access token without the browser
};

// Why no access token came.
enum class OAuthFailure {
    none,
    unregistered, // this copy has no client id for the provider, or its definition is broken
    noListener,   // no loopback port to receive the browser's answer
    cancelled,    // the user said no on the sign-in page, or stopped waiting
    timedOut,     // the sign-in page or the token endpoint took too long
    refused,      // the provider refused the code or the refresh token: sign in again
    unreachable,  // no connection with the provider
    badAnswer,    // an answer that holds no access token
};

struct OAuthResult {
    OAuthFailure failure = OAuthFailure::none;
    std::string text; // for the user, in Dutch; empty when it worked
    OAuthTokens tokens;

    bool ok() const { return failure == OAuthFailure::none; }
};

} // namespace briefels
