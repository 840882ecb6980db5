#pragma once

#include "oauth/oauth_log_in.h"

#include <memory>
#include <string>

namespace briefels {

struct AppState;
struct Settings;

// "microsoft sint@outlook.com": the provider and the account that the
// settings log in with through the provider's website; empty when they do not.
std::string oauthAccount(const std::string& providerId, const std::string& user);
std::string oauthAccount(const Settings& settings);

// The sign-in of the stored settings, its refresh token in the keyring (or
// the settings file); none when they log in otherwise. Made at its first use
// and again when the settings name another account.
OAuthLogIn* storedOAuthLogIn(const AppState& state);

// Once OK has stored the SMTP settings: a fresh sign-in for their account
// becomes the stored one, its refresh token stored with them; the token of
// an account the settings no longer name (accountBefore) is forgotten.
void keepSignIn(AppState& state, const std::string& accountBefore,
                std::unique_ptr<OAuthLogIn> fresh);

} // namespace briefels
