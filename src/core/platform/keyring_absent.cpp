#include "platform/keyring.h"

namespace briefels {

// Built without QtKeychain: as on a desktop without a keyring.

std::optional<std::string> readFromKeyring(const std::string&) {
    return std::nullopt;
}

bool writeToKeyring(const std::string&, std::string_view) {
    return false;
}

bool removeFromKeyring(const std::string&) {
    return false;
}

} // namespace briefels
