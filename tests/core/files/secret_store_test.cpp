// Runs under with_keyring.sh: a real Secret Service (gnome-keyring) on a
// D-Bus session of the test's own.
#include "app_state.h"
#include "core_application.h"
#include "files/ini_file.h"
#include "files/secret_store.h"
#include "files/settings.h"
#include "oauth/stored_sign_in.h"
#include "quiet_settings_load.h"
#include "temp_dir.h"

#include <thread>

#include <QCoreApplication>
#include <QEventLoop>

#include <gtest/gtest.h>

namespace briefels {
namespace {

class SecretStoreTest : public ::testing::Test {
protected:
    void SetUp() override { test::useCoreApplication(); }

    std::string iniFile() const { return state.files.settingsFile(); }

    void storeWithPassword(const std::string& password) {
        state.settings.smtpInloggen = true;
        state.settings.smtpGebruikersNaam = "sint";
        state.settings.smtpWachtwoord = password;
        storeSmtpSettings(state);
    }

    Settings loadedAgain() {
        AppState fresh{AppFiles(dir.file("briefels"))};
        test::loadSettingsQuietly(fresh);
        return fresh.settings;
    }

    test::TempDir dir;
    AppState state{AppFiles(dir.file("briefels"))};
};

TEST_F(SecretStoreTest, ThePasswordGoesToTheKeyringAndNotIntoTheFile) {
    // A byte the file cannot hold scrambled and one far from ASCII: the keyring keeps both.
    for (const std::string& password : {std::string("geheim"), std::string("zoë\x17\n=;[x]")}) {
        storeWithPassword(password);
        EXPECT_EQ(state.settings.wachtwoordPlek, SecretPlace::Keyring);
        EXPECT_NE(test::readFile(iniFile()).find("Wachtwoord=\n"), std::string::npos);
        const Settings loaded = loadedAgain();
        EXPECT_EQ(loaded.smtpWachtwoord, password);
        EXPECT_EQ(loaded.wachtwoordPlek, SecretPlace::Keyring);
    }
}

TEST_F(SecretStoreTest, AnOlderFilesPasswordMovesToTheKeyringOnTheNextStore) {
    test::writeFile(iniFile(), "[Smtp]\nServernaam=smtp.example.org\nInloggen=1\n"
                               "GebruikersNaam=sint\nWachtwoord=" +
                                   scramblePassword("oud geheim") + "\n");
    test::loadSettingsQuietly(state);
    EXPECT_EQ(state.settings.smtpWachtwoord, "oud geheim");
    EXPECT_EQ(state.settings.wachtwoordPlek, SecretPlace::SettingsFile);

    storeSmtpSettings(state); // what OK does, nothing changed in the dialog
    EXPECT_EQ(state.settings.wachtwoordPlek, SecretPlace::Keyring);
    EXPECT_EQ(test::readFile(iniFile()).find(scramblePassword("oud geheim")), std::string::npos);
    EXPECT_EQ(loadedAgain().smtpWachtwoord, "oud geheim");
}

TEST_F(SecretStoreTest, LoggingInSwitchedOffTakesThePasswordOutOfTheKeyring) {
    storeWithPassword("geheim");
    state.settings.smtpInloggen = false;
    state.settings.smtpGebruikersNaam.clear();
    state.settings.smtpWachtwoord.clear();
    storeSmtpSettings(state);

    // Switched on again by hand in the file: no password comes back.
    INIFILE ini(iniFile());
    ini.WriteBool("Smtp", "Inloggen", true);
    ini.UpdateFile();
    EXPECT_EQ(loadedAgain().smtpWachtwoord, "");
    EXPECT_EQ(SecretStore(iniFile()).read(INIFILE(iniFile()), "Wachtwoord").secret, "");
}

TEST_F(SecretStoreTest, EachSettingsFileAndEachNameHasASecretOfItsOwn) {
    const std::string other = dir.file("elders.ini");
    INIFILE first(iniFile());
    INIFILE second(other);
    const SecretStore store(iniFile());
    const SecretStore otherStore(other);
    EXPECT_EQ(store.keep(first, "Wachtwoord", "een"), SecretPlace::Keyring);
    EXPECT_EQ(store.keep(first, "Token", "twee"), SecretPlace::Keyring);
    EXPECT_EQ(otherStore.keep(second, "Wachtwoord", "drie"), SecretPlace::Keyring);
    EXPECT_EQ(store.read(first, "Wachtwoord").secret, "een");
    EXPECT_EQ(store.read(first, "Token").secret, "twee");
    EXPECT_EQ(otherStore.read(second, "Wachtwoord").secret, "drie");

    store.remove(first, "Token");
    const StoredSecret gone = store.read(first, "Token");
    EXPECT_EQ(gone.secret, "");
    EXPECT_EQ(gone.place, SecretPlace::Keyring); // where a new one would go
    EXPECT_EQ(store.read(first, "Wachtwoord").secret, "een");
}

// A worker thread's call waits for the main thread's event loop, as during a
// sending run, instead of hanging.
TEST_F(SecretStoreTest, AWorkerThreadReadsThroughTheMainThread) {
    INIFILE ini(iniFile());
    const SecretStore store(iniFile());
    store.keep(ini, "Token", "van de hoofddraad");

    StoredSecret seen{"", SecretPlace::SettingsFile};
    QEventLoop loop;
    std::thread worker([&] {
        seen = store.read(ini, "Token");
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    EXPECT_EQ(seen.secret, "van de hoofddraad");
    EXPECT_EQ(seen.place, SecretPlace::Keyring);
}

// A sign-in's refresh token is kept as the password is; OK for another
// account forgets it, and the stored sign-in follows the settings.
TEST_F(SecretStoreTest, ASignInsRefreshTokenGoesToTheKeyringUntilTheAccountChanges) {
    Settings& settings = state.settings;
    settings.smtpServernaam = "smtp.example.org";
    settings.smtpAntwoordadres = " sint@example.org ";
    settings.smtpInloggenViaProvider = true;
    settings.smtpProvider = "test";
    OAuthProvider provider;
    provider.id = "test";
    provider.name = "Testprovider";
    provider.clientId = "briefels-test-client";
    state.oauthProviders = {provider};
    storeSmtpSettings(state);
    auto fresh = std::make_unique<OAuthLogIn>(provider, "sint@example.org",
                                              std::make_unique<MemoryTokenStore>());
    fresh->keep({.accessToken = "at1-toegang", .refreshToken = "rt1-vernieuwing"});
    const OAuthLogIn* const signedIn = fresh.get();

    keepSignIn(state, "", std::move(fresh));

    const std::string file = test::readFile(iniFile());
    EXPECT_NE(file.find("\nInloggenViaProvider=1\nProvider=test\n"), std::string::npos);
    EXPECT_NE(file.find("\nInlogToken=\n"), std::string::npos);
    EXPECT_EQ(file.find("vernieuwing"), std::string::npos);
    EXPECT_EQ(file.find("toegang"), std::string::npos);
    EXPECT_EQ(SettingsTokenStore(iniFile()).load().text(), "rt1-vernieuwing");
    EXPECT_EQ(storedOAuthLogIn(state), signedIn);

    const std::string accountBefore = oauthAccount(settings);
    settings.smtpAntwoordadres = "piet@example.org";
    storeSmtpSettings(state);
    keepSignIn(state, accountBefore, nullptr);

    EXPECT_EQ(SettingsTokenStore(iniFile()).load().text(), "");
    OAuthLogIn* const piet = storedOAuthLogIn(state);
    ASSERT_NE(piet, nullptr);
    EXPECT_EQ(piet->user(), "piet@example.org");
    EXPECT_FALSE(piet->signedIn());
}

} // namespace
} // namespace briefels
