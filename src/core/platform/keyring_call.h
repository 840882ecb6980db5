#pragma once

#include "platform/keyring.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

class QEventLoop;

namespace briefels {

// The longest wait for the keyring. A locked one puts up its unlock prompt
// and waits for it; one that hangs would answer only after D-Bus's own 25 s.
inline constexpr std::chrono::seconds keyringTimeLimit{10};

// Each call of the keyring is a job on the keyring's own thread, which the
// caller waits for at most keyringTimeLimit: the main thread through the
// keyring wait below (the window keeps painting), another thread by
// blocking. One call is out at a time: while one that got no answer is still
// out, a call answers noAnswer at once, so that a late answer can never
// overwrite a newer one. Without a QCoreApplication there is no keyring.

// The secret under the key (empty when there is none).
KeyringReply readFromKeyring(const std::string& key);
KeyringStatus writeToKeyring(const std::string& key, std::string_view secret);
// An absent secret counts as removed.
KeyringStatus removeFromKeyring(const std::string& key);

// How the main thread waits: wait runs the loop it is given, which the answer
// and the time limit end. The program's wait lets the user give up meanwhile
// (giveUpKeyringWait); without one, the loop runs with the user's input held
// back until it ends.
using KeyringWait = std::function<void(QEventLoop& loop)>;

// Installs a wait and returns the one it replaces.
KeyringWait setKeyringWait(KeyringWait wait);

// Ends the main thread's wait in progress: its call answers givenUp.
void giveUpKeyringWait();

// Where the calls go: the system's keyring (startKeyringCall), or for the test
// programs that must not reach the user's own, one of the test's. Installs it
// and returns the one it replaces.
using SystemKeyring = void (*)(const KeyringRequest& request,
                               std::function<void(KeyringReply)> answer);
SystemKeyring setSystemKeyring(SystemKeyring keyring);

} // namespace briefels
