/*
 * Gives SettingsTokenStore its file-backed storage: each call opens the settings file through
 * INIFILE and passes it to a SecretStore under one key. load reads only while token_ holds
 * nothing. store and forget write the file back and update token_.
 */
#include "oauth/token_store.h"

#include "files/ini_file.h"
#include "files/secret_store.h"

#include <utility>

namespace briefels {

namespace {

// The single key under which the token is read, kept and removed.
const std::string tokenName(signInSecret);

} // namespace

SettingsTokenStore::SettingsTokenStore(std::string settingsFile)
    : settingsFile_(std::move(settingsFile)) {}

WipedText SettingsTokenStore::load() {
    if (!token_) {
        const INIFILE ini(settingsFile_);
        StoredSecret stored = SecretStore(settingsFile_).read(ini, tokenName);
        // An empty result is cached too, so a later load does not ask the store again.
        token_ = WipedText(std::move(stored.secret));
    }
    return *token_;
}

void SettingsTokenStore::store(const std::string& token) {
    INIFILE ini(settingsFile_);
    SecretStore(settingsFile_).keep(ini, tokenName, token);
    ini.UpdateFile();
    token_ = WipedText(token);
}

void SettingsTokenStore::forget() {
    // The cached value is cleared before the file is touched.
    token_ = WipedText();
    INIFILE ini(settingsFile_);
    SecretStore(settingsFile_).remove(ini, tokenName);
    ini.UpdateFile();
}

} // namespace briefels
