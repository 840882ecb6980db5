#include "mail/address_check.h"

#include "text_helpers.h"

#include <algorithm>

namespace briefels {

bool isPlainlyNotAnAddress(const std::string& text) {
    const std::string address = Trim(text);
    if (address.empty()) {
        return false;
    }
    const auto at = address.rfind('@');
    if (at == std::string::npos) {
        return true;
    }
    const bool blankInside = std::any_of(address.begin(), address.end(), [](char c) {
        return static_cast<unsigned char>(c) <= ' ';
    });
    return blankInside || address.find('.', at + 1) == std::string::npos;
}

} // namespace briefels
