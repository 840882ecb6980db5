#pragma once

#include "platform/keyring.h"

#include <optional>
#include <string>
#include <string_view>

namespace briefels {

class INIFILE;

// The names of the program's secrets.
inline constexpr std::string_view passwordSecret = "Wachtwoord"; // the SMTP password
inline constexpr std::string_view signInSecret = "InlogToken";   // a provider's refresh token

// Where a secret is kept.
enum class SecretPlace {
    Keyring,      // the system's keyring (Secret Service, Credential Manager, Keychain)
    SettingsFile, // scrambled in the settings file: no keyring took it
};

struct StoredSecret {
    std::string secret;                          // empty when there is none
    SecretPlace place;                           // where it is, or where keep would put it now
    KeyringStatus keyring = KeyringStatus::done; // how the keyring answered, if asked
};

// The program's secrets (the SMTP password, a provider's refresh token), each
// under a name that is also its key in the settings file's [Smtp] section. A
// secret lives in the system's keyring where one takes it; otherwise, as in
// older versions, scrambled in the settings file. The keyring's entries are
// tied to the settings file, so two copies of the program keep theirs apart.
//
// Each keyring call waits at most keyringTimeLimit (platform/keyring_call.h).
class SecretStore {
public:
    explicit SecretStore(std::string settingsFile);

    // The settings file's value wins: it is there only when the keyring did
    // not take the secret at the last keep, or in a file from an older version.
    StoredSecret read(const INIFILE& ini, const std::string& name) const;

    // The file's value alone, without asking the keyring: nothing when the
    // file holds none.
    static std::optional<std::string> readFromFile(const INIFILE& ini, const std::string& name);

    // Puts the secret in the keyring and empties the file's value, or, when
    // the keyring does not take it (none there, locked, silent, given up),
    // writes it scrambled into ini (the caller's UpdateFile stores it). An
    // empty secret is removed from both. Throws Exception when the file would
    // have to hold a secret it cannot.
    SecretPlace keep(INIFILE& ini, const std::string& name, std::string_view secret) const;

    // Removes the secret from the keyring and the file.
    void remove(INIFILE& ini, const std::string& name) const;

private:
    std::string keyringKey(const std::string& name) const;

    std::string settingsFile_;
};

// While it lives, notes why a secret kept meanwhile went into the settings
// file although the system has a keyring: it stayed locked, it did not answer
// in time, or the user stopped waiting. The SMTP dialog's OK says so.
class KeptInFileNote final {
public:
    KeptInFileNote();
    ~KeptInFileNote();
    KeptInFileNote(const KeptInFileNote&) = delete;
    KeptInFileNote& operator=(const KeptInFileNote&) = delete;

    // The first such secret's name and why; nothing when every secret went
    // where it could.
    struct Kept {
        std::string name;
        KeyringStatus why;
    };
    const std::optional<Kept>& kept() const { return kept_; }

private:
    friend class SecretStore;
    static void note(const std::string& name, KeyringStatus why);

    std::optional<Kept> kept_;
    KeptInFileNote* outer_;
};

} // namespace briefels
