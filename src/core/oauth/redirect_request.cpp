/*
 * Reads the head of the browser's request to the loopback listener and decides whether it is the
 * sign-in redirect. readRedirectRequest looks only at the first largestRedirectHead bytes. It
 * checks the request line as soon as that line's end has arrived, and reports complete once a
 * blank line ends the headers. judgeRedirect then takes a complete request apart: path, query,
 * percent-decoded parameters and a state compared through sameSecret, and only after that the code
 * or error. The helpers keep no state, so the listener can call these again on the whole buffer
 * after every read.
 */
#include "oauth/redirect_request.h"

#include "oauth/provider_error.h"
#include "text_helpers.h"

#include <algorithm>
#include <optional>

namespace briefels {

namespace {

// Where the headers end (after their blank line) in the first bytes, if they do.
std::optional<std::size_t> headEnd(std::string_view window) {
    // Accepts both bare-LF and CRLF endings. For "GET / HTTP/1.1\r\n\r\n" the first \n is at 15,
    // followed by \r\n at 16 and 17, so it returns 18, the full length.
    for (std::size_t i = 0; i < window.size(); ++i) {
        if (window[i] != '\n') {
            continue;
        }
        if (i + 1 < window.size() && window[i + 1] == '\n') {
            return i + 2;
        }
        // A window that ends in "\n\r" finds no end yet, so the caller waits for the byte that
        // decides.
        if (i + 2 < window.size() && window[i + 1] == '\r' && window[i + 2] == '\n') {
            return i + 3;
        }
    }
    return std::nullopt;
}

// Uppercase letters only, so "get" makes the whole request malformed.
bool validMethod(std::string_view method) {
    return !method.empty() && method.size() <= 16 &&
           std::all_of(method.begin(), method.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool validTarget(std::string_view target) {
    // Space, control bytes and DEL fail, and so do bytes from 0x80, whether char is signed (below
    // 0x20) or unsigned (from 0x7f).
    return !target.empty() &&
           std::all_of(target.begin(), target.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

// "GET /?code=… HTTP/1.1", without its line end; none when it is no request line.
std::optional<RedirectRequest> requestLine(std::string_view line) {
    // Exactly two fields before the version: "GET /" has no second space. "GET  / HTTP/1.1" leaves
    // an empty target, and a trailing " x" lands in the version, so both fail.
    const std::size_t first = line.find(' ');
    const std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view method = line.substr(0, first);
    const std::string_view target = line.substr(first + 1, second - first - 1);
    const std::string_view version = line.substr(second + 1);
    if (!validMethod(method) || !validTarget(target) ||
        (version != "HTTP/1.1" && version != "HTTP/1.0")) {
        return std::nullopt;
    }
    // Status keeps its default; readRedirectRequest sets it.
    RedirectRequest request;
    request.method = std::string(method);
    request.target = std::string(target);
    return request;
}

// A query value as a form sends it: %XX for a byte, + for a space.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // '+' becomes a space before any escape is read, so "+" gives ' ' while "%2B" gives '+'.
        if (text[i] == '+') {
            result += ' ';
        } else if (text[i] != '%') {
            result += text[i];
        } else {
            // A '%' needs two following hex digits: a trailing "%4" refuses the value. A negative
            // result from hexDigitValue counts as no digit.
            const int high = i + 2 < text.size() ? hexDigitValue(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? hexDigitValue(text[i + 2]) : -1;
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            // "%2F" gives 2*16+15 = 47, '/'. Any byte can come out this way, NUL included.
            result += char(high * 16 + low);
            i += 2;
        }
    }
    return result;
}

struct RedirectParameters {
    std::optional<std::string> state;
    std::optional<std::string> code;
    std::optional<std::string> error;
    std::optional<std::string> description;
};

// The parameters the redirect may carry; none when the query is broken or
// names one of them twice. Other parameters (scope, session_state) do not count.
std::optional<RedirectParameters> redirectParameters(std::string_view query) {
    RedirectParameters parameters;
    // Splits on '&' and skips empty pairs, so "&&state=x&" holds one pair.
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty()) {
            continue;
        }
        const std::size_t equals = pair.find('=');
        // Unknown keys are decoded too, so a broken escape in an ignored parameter refuses the
        // whole query. Keys are compared after decoding, so "st%61te" counts as state.
        const std::optional<std::string> key = percentDecoded(pair.substr(0, equals));
        const std::optional<std::string> value = percentDecoded(
            equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1));
        if (!key || !value) {
            return std::nullopt;
        }
        std::optional<std::string>* slot = *key == "state"               ? &parameters.state
                                           : *key == "code"              ? &parameters.code
                                           : *key == "error"             ? &parameters.error
                                           : *key == "error_description" ? &parameters.description
                                                                         : nullptr;
        if (slot == nullptr) {
            continue;
        }
        // "state=a&state=b" refuses the query instead of picking one.
        if (slot->has_value()) {
            return std::nullopt;
        }
        *slot = *value;
    }
    return parameters;
}

} // namespace

RedirectRequest readRedirectRequest(std::string_view received) {
    const std::string_view window = received.substr(0, largestRedirectHead);
    const std::size_t lineEnd = window.find('\n');
    RedirectRequest result;
    // A bad request line is answered at once, without waiting for the headers to end.
    if (lineEnd != std::string_view::npos) {
        std::string_view line = window.substr(0, lineEnd);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const std::optional<RedirectRequest> request = requestLine(line);
        if (!request) {
            result.status = RedirectRequest::Status::malformed;
            return result;
        }
        result = *request;
    }
    if (headEnd(window)) {
        result.status = RedirectRequest::Status::complete;
        return result;
    }
    // The size of everything received decides, and the listener never keeps more than
    // largestRedirectHead bytes. So 8192 bytes without a blank line give tooLarge, while 8191
    // still wait.
    result.status = received.size() >= largestRedirectHead ? RedirectRequest::Status::tooLarge
                                                           : RedirectRequest::Status::incomplete;
    // Only a complete request carries method and target.
    result.method.clear();
    result.target.clear();
    return result;
}

RedirectVerdict judgeRedirect(const RedirectRequest& request, std::string_view path,
                              std::string_view state) {
    RedirectVerdict verdict;
    if (request.status != RedirectRequest::Status::complete || request.method != "GET") {
        return verdict;
    }
    const std::string_view target = request.target;
    const std::size_t question = target.find('?');
    // The path must match exactly: with path "/", both "/callback?state=…" and "//?state=…" are
    // refused. A '#' anywhere refuses too.
    if (target.substr(0, question) != path || target.find('#') != std::string_view::npos) {
        return verdict;
    }
    const std::optional<RedirectParameters> parameters = redirectParameters(
        question == std::string_view::npos ? std::string_view() : target.substr(question + 1));
    // State is checked before anything else in the query, so a provider error without our state is
    // refused like any other request.
    if (!parameters || !parameters->state || !sameSecret(*parameters->state, state)) {
        return verdict;
    }
    // With both error and code present, the error wins.
    if (parameters->error) {
        verdict.kind = RedirectVerdict::Kind::providerError;
        verdict.error = providerErrorText(*parameters->error);
        verdict.description = providerErrorText(parameters->description.value_or(std::string()));
    } else if (parameters->code && !parameters->code->empty()) {
        verdict.kind = RedirectVerdict::Kind::code;
        verdict.code = *parameters->code;
    }
    return verdict;
}

bool sameSecret(std::string_view a, std::string_view b) {
    // Only the comparison of equal lengths takes care over time.
    if (a.size() != b.size()) {
        return false; // the length of our state is no secret
    }
    // volatile makes every read and write of difference happen, so the loop runs over every byte
    // instead of stopping at the first that differs.
    volatile unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        difference = difference | static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

} // namespace briefels
