#pragma once

#include "oauth/oauth_provider.h"
#include "oauth/oauth_tokens.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace briefels {

// How long the token endpoint has to answer.
inline constexpr std::chrono::seconds tokenRequestLimit{30};

struct TokenRequestOptions {
    std::chrono::milliseconds limit{tokenRequestLimit};
    std::string trustFile; // certificates trusted besides the system's store (tests)
};

// Ends a token request that runs on another thread as soon as it can, from
// any thread: for a sign-in that is cancelled or destroyed meanwhile.
class TokenRequestStop final {
public:
    void stop();
    bool stopped() const { return stopped_; }

private:
    friend class TokenRequestWait;
    std::mutex mutex_;
    void* waiting_ = nullptr; // the libcurl multi handle of the request under way
    std::atomic<bool> stopped_{false};
};

// The form for the token endpoint: name and value, both as they are (the
// request encodes them). Its values are secrets: codes, verifiers, tokens.
using TokenForm = std::vector<std::pair<std::string, std::string>>;

struct TokenAnswer {
    OAuthResult result;
    std::string error; // the endpoint's error code when it refused: "invalid_grant"
};

// One POST of the form to the provider's token endpoint (RFC 6749, section
// 4.1.3 and 6) through libcurl, as the mail goes: https with the system's
// certificates (plain http only to this computer itself), no proxy, within
// the time limit. Blocks: call it off the window thread. The client id and
// secret are added to the form. The answer's JSON gives the tokens, or the
// Dutch reason why there are none.
TokenAnswer requestTokens(const OAuthProvider& provider, TokenForm form,
                          const TokenRequestOptions& options, TokenRequestStop* stop = nullptr);

} // namespace briefels
