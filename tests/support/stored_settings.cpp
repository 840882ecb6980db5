#include "stored_settings.h"

#include "quiet_settings_load.h"

namespace briefels::test {

void StoredSettings::storeWithPassword(const std::string& password) {
    state.settings.smtpInloggen = true;
    state.settings.smtpGebruikersNaam = "sint";
    state.settings.smtpWachtwoord = password;
    storeSmtpSettings(state);
}

bool StoredSettings::passwordInFile(const std::string& password) const {
    return iniText().find("\nWachtwoord=" + scramblePassword(password) + "\n") !=
           std::string::npos;
}

std::unique_ptr<AppState> StoredSettings::loadedAgain() const {
    auto fresh = std::make_unique<AppState>(AppFiles(dir.file("briefels")));
    loadSettingsQuietly(*fresh);
    return fresh;
}

} // namespace briefels::test
