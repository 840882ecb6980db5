// The reader of the browser's request to the sign-in's loopback listener and
// the judge of its redirect. Input: a chunk size in the first byte, then what
// a peer sends. Checks: reading the bytes as they come in chunks ends as
// reading them whole does, and bytes after that end change nothing; a head
// waits only below 8 KiB; a complete request line is a method of capitals and
// a target of visible characters; only a GET on "/" with our state is taken,
// and the provider's error texts that reach the user are printable and short.
// The query parser meets the bytes as a target of their own too.
#include "fuzz_check.h"
#include "oauth/redirect_request.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

namespace {

using briefels::RedirectRequest;
using briefels::RedirectVerdict;

const std::string ourState(43, 'S');

bool sameRequest(const RedirectRequest& a, const RedirectRequest& b) {
    return a.status == b.status && a.method == b.method && a.target == b.target;
}

bool printable(const std::string& text) {
    return text.size() <= 200 && std::all_of(text.begin(), text.end(), [](char c) {
               return c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
           });
}

void checkVerdict(const RedirectRequest& request) {
    const RedirectVerdict verdict = briefels::judgeRedirect(request, "/", ourState);
    if (verdict.kind == RedirectVerdict::Kind::refused) {
        FUZZ_CHECK(verdict.code.empty() && verdict.error.empty() && verdict.description.empty());
        return;
    }
    FUZZ_CHECK(request.status == RedirectRequest::Status::complete);
    FUZZ_CHECK(request.method == "GET");
    FUZZ_CHECK(request.target.starts_with("/?"));
    FUZZ_CHECK(request.target.find(ourState) != std::string::npos);
    if (verdict.kind == RedirectVerdict::Kind::code) {
        FUZZ_CHECK(!verdict.code.empty() && verdict.error.empty());
    } else {
        FUZZ_CHECK(verdict.code.empty());
        FUZZ_CHECK(printable(verdict.error) && printable(verdict.description));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t chunk = std::size_t(data[0]) + 1;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    const RedirectRequest whole = briefels::readRedirectRequest(bytes);
    if (whole.status == RedirectRequest::Status::incomplete) {
        FUZZ_CHECK(bytes.size() < briefels::largestRedirectHead);
    } else if (whole.status == RedirectRequest::Status::tooLarge) {
        FUZZ_CHECK(bytes.size() >= briefels::largestRedirectHead);
    }
    if (whole.status == RedirectRequest::Status::complete) {
        FUZZ_CHECK(!whole.method.empty() && whole.method.size() <= 16);
        FUZZ_CHECK(std::all_of(whole.method.begin(), whole.method.end(),
                               [](char c) { return c >= 'A' && c <= 'Z'; }));
        FUZZ_CHECK(!whole.target.empty());
        FUZZ_CHECK(std::all_of(whole.target.begin(), whole.target.end(),
                               [](char c) { return c > 0x20 && c < 0x7f; }));
    } else {
        FUZZ_CHECK(whole.method.empty() && whole.target.empty());
    }

    // As the listener reads: the first prefix that is no longer incomplete
    // decides, and it is what the whole gives.
    for (std::size_t end = std::min(chunk, bytes.size());;
         end = std::min(end + chunk, bytes.size())) {
        const RedirectRequest part =
            briefels::readRedirectRequest(std::string_view(bytes).substr(0, end));
        if (part.status != RedirectRequest::Status::incomplete) {
            FUZZ_CHECK(sameRequest(part, whole));
            break;
        }
        FUZZ_CHECK(part.method.empty() && part.target.empty());
        if (end == bytes.size()) {
            FUZZ_CHECK(sameRequest(part, whole));
            break;
        }
    }
    checkVerdict(whole);

    std::string query = "/?";
    std::copy_if(bytes.begin(), bytes.end(), std::back_inserter(query),
                 [](char c) { return c > 0x20 && c < 0x7f; });
    checkVerdict({.status = RedirectRequest::Status::complete, .method = "GET", .target = query});

    const std::size_t half = bytes.size() / 2;
    FUZZ_CHECK(briefels::sameSecret(std::string_view(bytes).substr(0, half),
                                    std::string_view(bytes).substr(half)) ==
               (bytes.substr(0, half) == bytes.substr(half)));
    return 0;
}
