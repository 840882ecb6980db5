#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace briefels {

// The system's keyring (Secret Service, Windows' Credential Manager) through
// QtKeychain, under the service name "Briefels". A build without QtKeychain has
// none: every call answers that there is no keyring, and the secrets stay in
// the settings file.
//
// Each call waits for the keyring. Its work runs on the program's main thread:
// a call from another thread waits until that thread runs its event loop.
// Without a QCoreApplication there is no keyring.

// The secret under the key (empty when there is none), or nothing when no
// keyring answered.
std::optional<std::string> readFromKeyring(const std::string& key);

// Whether a keyring took the secret, or removed it (an absent one counts).
bool writeToKeyring(const std::string& key, std::string_view secret);
bool removeFromKeyring(const std::string& key);

} // namespace briefels
