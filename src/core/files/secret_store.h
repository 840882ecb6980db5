#pragma once

#include <string>
#include <string_view>

namespace briefels {

class INIFILE;

// Where a secret is kept.
enum class SecretPlace {
    Keyring,      // the system's keyring (Secret Service, Credential Manager, Keychain)
    SettingsFile, // scrambled in the settings file: there is no keyring to be had
};

struct StoredSecret {
    std::string secret; // empty when there is none
    SecretPlace place;  // where it is, or where keep would put it now
};

// The program's secrets (the SMTP password, a provider's refresh token), each
// under a name that is also its key in the settings file's [Smtp] section. A
// secret lives in the system's keyring where one answers; otherwise, as in
// older versions, scrambled in the settings file. The keyring's entries are
// tied to the settings file, so two copies of the program keep theirs apart.
//
// Each call waits for the keyring. Its work runs on the program's main thread:
// a call from another thread waits until that thread runs its event loop.
// Without a QCoreApplication there is no keyring and the file is used.
class SecretStore {
public:
    explicit SecretStore(std::string settingsFile);

    // The settings file's value wins: it is there only when the keyring was
    // not to be had at the last keep, or in a file from an older version.
    StoredSecret read(const INIFILE& ini, const std::string& name) const;

    // Puts the secret in the keyring and empties the file's value, or, without
    // a keyring, writes it scrambled into ini (the caller's UpdateFile stores
    // it). An empty secret is removed from both. Throws Exception when the
    // file would have to hold a secret it cannot.
    SecretPlace keep(INIFILE& ini, const std::string& name, std::string_view secret) const;

    // Removes the secret from the keyring and the file.
    void remove(INIFILE& ini, const std::string& name) const;

private:
    std::string keyringKey(const std::string& name) const;

    std::string settingsFile_;
};

} // namespace briefels
