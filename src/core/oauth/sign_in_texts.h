#pragma once

#include "oauth/oauth_provider.h"

#include <string>

namespace briefels {

// What the SMTP dialog says beside the choice to log in through the
// provider's website, for this account (the reply address, trimmed).
std::string signInStateText(const OAuthProvider& provider, const std::string& account,
                            bool signedIn);

// While the provider's page is open in the browser.
std::string signInWaitingText(const OAuthProvider& provider);

} // namespace briefels
