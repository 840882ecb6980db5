#pragma once

#include "oauth/oauth_provider.h"

#include <vector>

namespace briefels {

class INIFILE;

// The providers of the user's own that [OAuth] in the settings file defines,
// for a mail server with a sign-in of its own:
//   <id>.Naam, .AuthorizationUrl, .TokenUrl, .Scope, .ClientId,
//   .ClientSecret, .SmtpHosts (a comma list), .Mechanism (XOAUTH2 or
//   OAUTHBEARER), .Redirect (127.0.0.1 or localhost)
// Every id with keys there that is not one of builtIn is one; a definition
// that cannot work (a URL missing or not https, an unknown key) keeps its
// fault, which its sign-in shows.
std::vector<OAuthProvider> readOwnOAuthProviders(const INIFILE& ini,
                                                 const std::vector<OAuthProvider>& builtIn);

} // namespace briefels
