/*
 * Keeps named secrets either in the system keyring or scrambled in the settings file's [Smtp]
 * section, which is reached through an INIFILE. Reading prefers a value in the file and asks the
 * keyring only when the file has none. Keeping tries the keyring first and falls back to the file.
 * Keyring entries are keyed by the secret's name plus the settings file's absolute path.
 * KeptInFileNote objects form a stack through a file-level pointer, so keep can report a fallback
 * to the innermost live note without being handed it.
 */
#include "files/secret_store.h"

#include "exception.h"
#include "files/ini_file.h"
#include "files/settings.h"
#include "platform/keyring_call.h"
#include "platform/utf8_path.h"

#include <filesystem>
#include <utility>

namespace briefels {

namespace {

const char* const section = "Smtp";

// Scrambled, a byte would become a zero byte or a line break, which the file
// cannot hold.
bool storableInFile(std::string_view secret) {
    const std::string stored = scramblePassword(secret);
    // The explicit length of 3 keeps the zero byte inside the searched set. A clear byte equal to
    // the scrambling byte is the one that turns into zero.
    return stored.find_first_of(std::string_view("\0\n\r", 3)) == std::string::npos;
}

KeptInFileNote* innermostNote = nullptr;

} // namespace

SecretStore::SecretStore(std::string settingsFile) : settingsFile_(std::move(settingsFile)) {}

std::string SecretStore::keyringKey(const std::string& name) const {
    // Normalising the absolute path gives "dir/../a.ini" and "a.ini" in the same directory the
    // same key.
    const std::filesystem::path file =
        std::filesystem::absolute(utf8Path(settingsFile_)).lexically_normal();
    return name + " " + utf8String(file);
}

std::optional<std::string> SecretStore::readFromFile(const INIFILE& ini, const std::string& name) {
    // Scrambled bytes are no text: they are read as they are.
    const std::string inFile = ini.ReadBytes(section, name);
    if (inFile.empty()) {
        return std::nullopt;
    }
    return scramblePassword(inFile);
}

StoredSecret SecretStore::read(const INIFILE& ini, const std::string& name) const {
    if (std::optional<std::string> inFile = readFromFile(ini, name)) {
        return {std::move(*inFile), SecretPlace::SettingsFile};
    }
    const KeyringReply inKeyring = readFromKeyring(keyringKey(name));
    // An empty secret with the status is how callers learn why nothing was read; the place then
    // says where keep would put it.
    if (inKeyring.status != KeyringStatus::done) {
        return {std::string(), SecretPlace::SettingsFile, inKeyring.status};
    }
    return {inKeyring.secret.text(), SecretPlace::Keyring};
}

SecretPlace SecretStore::keep(INIFILE& ini, const std::string& name,
                              std::string_view secret) const {
    const std::string key = keyringKey(name);
    const KeyringStatus status =
        secret.empty() ? removeFromKeyring(key) : writeToKeyring(key, secret);
    // Only once the keyring holds the secret, or has dropped it, is the file's copy emptied, so
    // the secret is never in neither place.
    if (status == KeyringStatus::done) {
        ini.WriteString(section, name, "");
        return SecretPlace::Keyring;
    }
    if (!storableInFile(secret)) {
        throw Exception("Het wachtwoord bevat een stuurteken en kan niet worden opgeslagen");
    }
    ini.WriteString(section, name, scramblePassword(secret));
    // An empty secret that the keyring would not remove is nothing worth a note.
    if (status != KeyringStatus::none && !secret.empty()) {
        KeptInFileNote::note(name, status);
    }
    return SecretPlace::SettingsFile;
}

void SecretStore::remove(INIFILE& ini, const std::string& name) const {
    removeFromKeyring(keyringKey(name));
    ini.WriteString(section, name, "");
}

// Makes this note the innermost one and remembers the outer one; the destructor restores it, so
// notes must end in the reverse order of their creation.
KeptInFileNote::KeptInFileNote() : outer_(std::exchange(innermostNote, this)) {}

KeptInFileNote::~KeptInFileNote() {
    innermostNote = outer_;
}

void KeptInFileNote::note(const std::string& name, KeyringStatus why) {
    // Only the first fallback while this note lives is kept; later ones are dropped.
    if (innermostNote != nullptr && !innermostNote->kept_) {
        innermostNote->kept_ = Kept{name, why};
    }
}

} // namespace briefels
