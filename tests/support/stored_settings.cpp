/*
 * Test helper that stores SMTP settings with a log-in password into a temporary folder's files,
 * checks the scrambled password in the settings file, times a store against the keyring limit, and
 * loads a new AppState from those same files. Each helper works on the shared state member, so
 * storeWithPassword must run before passwordInFile or loadedAgain have anything to find.
 */
#include "stored_settings.h"

#include "files/secret_texts.h"
#include "platform/keyring_call.h"
#include "quiet_settings_load.h"

#include <chrono>

#include <gtest/gtest.h>

namespace briefels::test {

void StoredSettings::storeWithPassword(const std::string& password) {
    state.settings.smtpInloggen = true;
    state.settings.smtpGebruikersNaam = "sint";
    state.settings.smtpWachtwoord = password;
    storeSmtpSettings(state);
}

bool StoredSettings::passwordInFile(const std::string& password) const {
    // The password is matched as a whole line, with a newline on both sides, so a value that only
    // starts with the same text does not count and the key must not sit on the file's first line.
    return iniText().find("\nWachtwoord=" + scramblePassword(password) + "\n") != std::string::npos;
}

void StoredSettings::expectStoreEndsAtTheLimit(const std::string& password) {
    using Clock = std::chrono::steady_clock;
    // The note is made before the store so that note.kept() can report what that store recorded.
    const KeptInFileNote note;
    const Clock::time_point start = Clock::now();
    storeWithPassword(password);
    const Clock::duration waited = Clock::now() - start;
    // The two bounds reject a store that gives up before the limit and one that hangs well past
    // it.
    EXPECT_GE(waited, keyringTimeLimit);
    EXPECT_LT(waited, keyringTimeLimit + std::chrono::seconds(5));
    EXPECT_EQ(state.settings.wachtwoordPlek, SecretPlace::SettingsFile);
    EXPECT_TRUE(passwordInFile(password));
    ASSERT_TRUE(note.kept());
    EXPECT_EQ(keptInFileText(*note.kept()),
              "Het wachtwoord staat versluierd in het .ini-bestand: de sleutelbos van het "
              "systeem antwoordt niet.");
}

std::unique_ptr<AppState> StoredSettings::loadedAgain() const {
    // This is a separate AppState on the same folder, so what it loads comes only from what was
    // written to the files.
    auto fresh = std::make_unique<AppState>(AppFiles(dir.file("briefels")));
    loadSettingsQuietly(*fresh);
    return fresh;
}

} // namespace briefels::test
