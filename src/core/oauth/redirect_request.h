#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace briefels {

// The browser's request to the sign-in's loopback listener, read from the
// bytes received so far. Only the request line and the headers count, and
// together they may hold at most this many bytes.
inline constexpr std::size_t largestRedirectHead = 8 * 1024;

struct RedirectRequest {
    enum class Status {
        incomplete, // the headers have not ended yet: wait for more
        tooLarge,   // no end within largestRedirectHead bytes: 431
        malformed,  // no HTTP request line: 400
        complete,
    };
    Status status = Status::incomplete;
    std::string method; // as sent: "GET"
    std::string target; // the request line's target: "/?code=…&state=…"
};

RedirectRequest readRedirectRequest(std::string_view received);

// What a complete request means to the sign-in that waits for it.
struct RedirectVerdict {
    enum class Kind {
        refused,       // not the redirect: 400, and the listener waits on
        code,          // the provider's code, with our state
        providerError, // the provider's refusal, with our state
    };
    Kind kind = Kind::refused;
    std::string code;
    std::string error;       // the provider's error code, printable ASCII only
    std::string description; // its error_description, printable ASCII only
};

// Only a GET on exactly this path with exactly one state equal to ours (the
// comparison takes the same time wherever the two differ) is the redirect:
// then a code, or an error of the provider. A query with a parameter twice or
// with broken percent-encoding is refused whole.
RedirectVerdict judgeRedirect(const RedirectRequest& request, std::string_view path,
                              std::string_view state);

// Whether two secrets are equal, in a time that tells nothing of where they differ.
bool sameSecret(std::string_view a, std::string_view b);

} // namespace briefels
