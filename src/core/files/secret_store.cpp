#include "files/secret_store.h"

#include "exception.h"
#include "files/ini_file.h"
#include "files/settings.h"
#include "platform/keyring.h"
#include "platform/utf8_path.h"

#include <filesystem>

namespace briefels {

namespace {

const char* const section = "Smtp";

// Scrambled, a byte would become a zero byte or a line break, which the file
// cannot hold.
bool storableInFile(std::string_view secret) {
    const std::string stored = scramblePassword(secret);
    return stored.find_first_of(std::string_view("\0\n\r", 3)) == std::string::npos;
}

} // namespace

SecretStore::SecretStore(std::string settingsFile) : settingsFile_(std::move(settingsFile)) {}

std::string SecretStore::keyringKey(const std::string& name) const {
    const std::filesystem::path file =
        std::filesystem::absolute(utf8Path(settingsFile_)).lexically_normal();
    return name + " " + utf8String(file);
}

StoredSecret SecretStore::read(const INIFILE& ini, const std::string& name) const {
    // Scrambled bytes are no text: they are read as they are.
    const std::string inFile = ini.ReadBytes(section, name);
    if (!inFile.empty()) {
        return {scramblePassword(inFile), SecretPlace::SettingsFile};
    }
    std::optional<std::string> inKeyring = readFromKeyring(keyringKey(name));
    if (!inKeyring) {
        return {std::string(), SecretPlace::SettingsFile};
    }
    return {std::move(*inKeyring), SecretPlace::Keyring};
}

SecretPlace SecretStore::keep(INIFILE& ini, const std::string& name,
                              std::string_view secret) const {
    const std::string key = keyringKey(name);
    if (secret.empty() ? removeFromKeyring(key) : writeToKeyring(key, secret)) {
        ini.WriteString(section, name, "");
        return SecretPlace::Keyring;
    }
    if (!storableInFile(secret)) {
        throw Exception("Het wachtwoord bevat een stuurteken en kan niet worden opgeslagen");
    }
    ini.WriteString(section, name, scramblePassword(secret));
    return SecretPlace::SettingsFile;
}

void SecretStore::remove(INIFILE& ini, const std::string& name) const {
    removeFromKeyring(keyringKey(name));
    ini.WriteString(section, name, "");
}

} // namespace briefels
