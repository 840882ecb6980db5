#pragma once

#include "files/secret_store.h"
#include "platform/keyring.h"

#include <string>

namespace briefels {

// Where the password is kept.
std::string passwordPlaceText(SecretPlace place);

// While the program waits for the keyring, and how to stop waiting.
std::string keyringWaitText();

// The one sentence that says a secret went into the settings file although
// the system has a keyring, and why.
std::string keptInFileText(const KeptInFileNote::Kept& kept);

// Why a stored password could not be read from the keyring, and what to do.
std::string unreadPasswordText(KeyringStatus why);

} // namespace briefels
