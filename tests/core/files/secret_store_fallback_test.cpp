// Runs with no D-Bus session at all: no keyring answers, and the settings file
// keeps the password scrambled, as older versions did.
#include "app_state.h"
#include "core_application.h"
#include "exception.h"
#include "files/ini_file.h"
#include "files/secret_store.h"
#include "files/settings.h"
#include "quiet_settings_load.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace briefels {
namespace {

TEST(SecretStoreFallbackTest, WithoutAKeyringThePasswordStaysScrambledInTheFile) {
    test::useCoreApplication();
    test::TempDir dir;
    AppState state{AppFiles(dir.file("briefels"))};
    state.settings.smtpInloggen = true;
    state.settings.smtpWachtwoord = "geheim";
    storeSmtpSettings(state);
    EXPECT_EQ(state.settings.wachtwoordPlek, SecretPlace::SettingsFile);
    const std::string file = test::readFile(state.files.settingsFile());
    EXPECT_NE(file.find("Wachtwoord=" + scramblePassword("geheim") + "\n"), std::string::npos);

    AppState loaded{AppFiles(dir.file("briefels"))};
    test::loadSettingsQuietly(loaded);
    EXPECT_EQ(loaded.settings.smtpWachtwoord, "geheim");
    EXPECT_EQ(loaded.settings.wachtwoordPlek, SecretPlace::SettingsFile);

    // Only the keyring could hold this one: refused, and the file stays as it was.
    state.settings.smtpWachtwoord = std::string("ab\x17");
    EXPECT_THROW(storeSmtpSettings(state), Exception);
    EXPECT_EQ(test::readFile(state.files.settingsFile()), file);
}

TEST(SecretStoreFallbackTest, ANamedSecretIsKeptAndRemovedInTheSmtpSection) {
    test::useCoreApplication();
    test::TempDir dir;
    const std::string iniFile = dir.file("briefels.ini");
    const SecretStore store(iniFile);
    INIFILE ini(iniFile);
    EXPECT_EQ(store.keep(ini, "Token", "vernieuw"), SecretPlace::SettingsFile);
    ini.UpdateFile();
    EXPECT_EQ(test::readFile(iniFile), "[Smtp]\nToken=" + scramblePassword("vernieuw") + "\n");
    const StoredSecret found = store.read(INIFILE(iniFile), "Token");
    EXPECT_EQ(found.secret, "vernieuw");
    EXPECT_EQ(found.place, SecretPlace::SettingsFile);

    store.remove(ini, "Token");
    ini.UpdateFile();
    EXPECT_EQ(store.read(INIFILE(iniFile), "Token").secret, "");
}

} // namespace
} // namespace briefels
