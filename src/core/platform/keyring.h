#pragma once

#include "mail/wiped_text.h"

#include <functional>
#include <string>

namespace briefels {

// How one call of the system's keyring ended.
enum class KeyringStatus {
    done,     // read (empty when the key holds nothing), written or removed
    none,     // there is no keyring to be had here
    refused,  // the keyring stayed locked: its unlock prompt was cancelled
    noAnswer, // no answer in time (platform/keyring_call.h)
    givenUp,  // the user stopped waiting for it
};

struct KeyringReply {
    KeyringStatus status = KeyringStatus::none;
    WipedText secret; // what a read found
};

struct KeyringRequest {
    enum class Kind { read, write, remove };
    Kind kind = Kind::read;
    std::string key;
    WipedText secret; // what a write stores
};

// The system's keyring, under the program's name: on Linux the Secret Service
// (GNOME, KDE) through QtKeychain, service "Briefels"; on Windows the
// Credential Manager, generic credentials "Briefels/<key>" holding the secret's
// UTF-8 bytes.
//
// Starts the call from the keyring's own thread, which runs an event loop
// (platform/keyring_call.cpp). The answer comes on that thread, once, when
// the call ends; a keyring that never answers never calls it.
void startKeyringCall(const KeyringRequest& request, std::function<void(KeyringReply)> answer);

} // namespace briefels
