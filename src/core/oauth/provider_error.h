#pragma once

#include <string>
#include <string_view>

namespace briefels {

// A provider's error or error_description (RFC 6749, section 4.1.2.1 and
// 5.2) with only the characters the RFC allows in them, and not too many:
// it goes into the user's message as it is.
std::string providerErrorText(std::string_view text);

// " (invalid_scope: The scope is not valid)", " (invalid_scope)" or nothing.
std::string providerErrorDetails(const std::string& error, const std::string& description);

} // namespace briefels
