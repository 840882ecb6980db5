/*
 * Cleans a provider's error text for the user's message and formats the error and description as a
 * suffix.
 */
#include "oauth/provider_error.h"

namespace briefels {

std::string providerErrorText(std::string_view text) {
    constexpr std::size_t longest = 200;
    std::string result;
    for (const char c : text) {
        // Disallowed characters are dropped, not replaced, and the 200 cap counts kept characters
        // only.
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && result.size() < longest) {
            result += c;
        }
    }
    return result;
}

std::string providerErrorDetails(const std::string& error, const std::string& description) {
    if (error.empty()) {
        return description.empty() ? std::string() : " (" + description + ")";
    }
    return " (" + error + (description.empty() ? std::string() : ": " + description) + ")";
}

} // namespace briefels
