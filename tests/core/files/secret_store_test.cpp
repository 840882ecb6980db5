// Runs with the system's keyring: on Linux under with_keyring.sh, a real
// Secret Service (gnome-keyring) on a D-Bus session of the test's own; on
// Windows the Credential Manager.
#include "core_application.h"
#include "exception.h"
#include "files/ini_file.h"
#include "files/secret_store.h"
#include "files/settings.h"
#include "mailing/sending_run.h"
#include "message_recorder.h"
#include "oauth/stored_sign_in.h"
#include "quiet_settings_load.h"
#include "recording_view.h"
#include "ring_draw.h"
#include "smtp_test_server.h"
#include "stored_settings.h"

#include <memory>

#include <gtest/gtest.h>

namespace briefels {
namespace {

class SecretStoreTest : public ::testing::Test, protected test::StoredSettings {
protected:
    void SetUp() override { test::useCoreApplication(); }

    // Windows' Credential Manager, of the wine prefix too, keeps what a run left.
    void TearDown() override {
        for (const std::string& file : {iniFile(), dir.file("elders.ini")}) {
            INIFILE ini(file);
            for (const char* name : {"Wachtwoord", "InlogToken", "Token"}) {
                SecretStore(file).remove(ini, name);
            }
        }
    }
};

TEST_F(SecretStoreTest, ThePasswordGoesToTheKeyringAndIsReadWhenALogInNeedsIt) {
    // A byte the file cannot hold scrambled and one far from ASCII: the keyring keeps both.
    for (const std::string& password : {std::string("geheim"), std::string("zoë\x17\n=;[x]")}) {
        storeWithPassword(password);
        EXPECT_EQ(state.settings.wachtwoordPlek, SecretPlace::Keyring);
        EXPECT_NE(iniText().find("Wachtwoord=\n"), std::string::npos);

        const auto loaded = loadedAgain();
        EXPECT_EQ(loaded->settings.smtpWachtwoord, ""); // not with the settings
        EXPECT_TRUE(storedPasswordUnread(loaded->settings));
        EXPECT_EQ(loaded->settings.wachtwoordPlek, SecretPlace::Keyring);
        readStoredPassword(*loaded);
        EXPECT_EQ(loaded->settings.smtpWachtwoord, password);
        EXPECT_FALSE(storedPasswordUnread(loaded->settings));

        // OK with the password unread leaves it where it is.
        const auto untouched = loadedAgain();
        untouched->settings.smtpGebruikersNaam = "piet";
        storeSmtpSettings(*untouched);
        const auto again = loadedAgain();
        readStoredPassword(*again);
        EXPECT_EQ(again->settings.smtpGebruikersNaam, "piet");
        EXPECT_EQ(again->settings.smtpWachtwoord, password);
    }
}

// The run's first session needs the password: read from the keyring once,
// before the run starts, it logs every session in.
TEST_F(SecretStoreTest, ARunLogsInWithThePasswordFromTheKeyring) {
    test::useSmtpLibrary();
    test::SmtpServerOptions options;
    options.tls = test::SmtpServerOptions::Tls::StartTls;
    options.auth = true;
    options.user = "sint";
    options.password = "geheim-42";
    test::SmtpTestServer server(options);
    server.configure(state.settings);
    state.settings.smtpAntwoordadres = "sint@example.org";
    storeWithPassword(options.password);
    test::writeFile(state.files.templateFile(), "Beste {naam}, jij trekt {briefel}.\r\n");

    const auto started = loadedAgain();
    ASSERT_TRUE(storedPasswordUnread(started->settings));
    started->smtpLimits = server.limits();
    started->deelnemerLijst = test::janPietZoeInARing();
    MailMessage bericht;
    test::RecordingView view;
    test::MessageRecorder messages;
    std::vector<UndeliveredLot> mislukt;
    stuurBriefels(*started, bericht, view, mislukt);

    const auto& received = server.waitForMessages(3);
    ASSERT_EQ(received.size(), 3u);
    for (const test::ReceivedMessage& message : received) {
        EXPECT_EQ(message.login, "sint");
    }
    EXPECT_TRUE(mislukt.empty());
    EXPECT_TRUE(messages.entries().empty());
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
    EXPECT_EQ(iniText().find(scramblePassword("oud geheim")), std::string::npos);
    const auto loaded = loadedAgain();
    readStoredPassword(*loaded);
    EXPECT_EQ(loaded->settings.smtpWachtwoord, "oud geheim");
}

TEST_F(SecretStoreTest, LoggingInSwitchedOffTakesThePasswordOutOfTheKeyring) {
    storeWithPassword("geheim");
    state.settings.smtpInloggen = false;
    state.settings.smtpGebruikersNaam.clear();
    state.settings.smtpWachtwoord.clear();
    storeSmtpSettings(state);

    // Switched on again by hand in the file: no password comes back, and a
    // log-in says so before it starts.
    INIFILE ini(iniFile());
    ini.WriteBool("Smtp", "Inloggen", true);
    ini.UpdateFile();
    EXPECT_EQ(SecretStore(iniFile()).read(INIFILE(iniFile()), "Wachtwoord").secret, "");
    try {
        readStoredPassword(*loadedAgain());
        FAIL() << "a password came back";
    } catch (const Exception& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Het wachtwoord is niet uit de sleutelbos van het systeem te halen: ontgrendel "
                  "die, of vul het wachtwoord opnieuw in bij Instellingen > SMTP");
    }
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

    const std::string file = iniText();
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
