// Runs under with_keyring.sh silent: a Secret Service that holds its name on
// the session bus and never answers, as a hung keyring daemon does.
#include "app_state.h"
#include "core_application.h"
#include "exception.h"
#include "files/ini_file.h"
#include "files/secret_store.h"
#include "files/settings.h"
#include "mailing/sending_run.h"
#include "message_recorder.h"
#include "oauth/token_store.h"
#include "platform/keyring_call.h"
#include "quiet_settings_load.h"
#include "recording_view.h"
#include "ring_draw.h"
#include "stored_settings.h"

#include <chrono>

#include <gtest/gtest.h>

namespace briefels {
namespace {

using Clock = std::chrono::steady_clock;

// Settings that log in with a password kept in the keyring, and three participants.
const std::string keyringSettings = "[Smtp]\nServernaam=127.0.0.1\nPoort=25\n"
                                    "Antwoordadres=sint@example.org\nInloggen=1\n"
                                    "GebruikersNaam=sint\nWachtwoord=\n"
                                    "[Deelnemers]\nAantal=3\nNaam0=Jan\nEmail0=jan@example.org\n"
                                    "Naam1=Piet\nEmail1=piet@example.org\n"
                                    "Naam2=Zoë\nEmail2=zoe@example.org\n";

class SilentKeyringTest : public ::testing::Test, protected test::StoredSettings {
protected:
    void SetUp() override { test::useCoreApplication(); }
};

// Once two D-Bus time-outs of 25 s: the participants waited for the keyring.
TEST_F(SilentKeyringTest, LoadingTheSettingsDoesNotAskTheKeyring) {
    for (const std::string logIn : {"Inloggen=1", "Inloggen=0"}) {
        SCOPED_TRACE(logIn);
        std::string settings = keyringSettings;
        settings.replace(settings.find("Inloggen=1"), 10, logIn);
        test::writeFile(iniFile(), settings);
        AppState loaded{AppFiles(dir.file("briefels"))};
        const Clock::time_point start = Clock::now();
        test::loadSettingsQuietly(loaded);
        EXPECT_LT(Clock::now() - start, keyringTimeLimit);
        EXPECT_EQ(loaded.deelnemerLijst.size(), 3u);
        EXPECT_EQ(storedPasswordUnread(loaded.settings), logIn == "Inloggen=1");
    }
}

TEST_F(SilentKeyringTest, AKeepEndsAtTheLimitAndTheFileHoldsTheSecret) {
    expectStoreEndsAtTheLimit("geheim");

    // The token right after does not wait behind the call still out; the
    // file's values are read without the keyring.
    const Clock::time_point next = Clock::now();
    SettingsTokenStore(iniFile()).store("vernieuwing");
    EXPECT_EQ(SettingsTokenStore(iniFile()).load().text(), "vernieuwing");
    const auto loaded = loadedAgain();
    readStoredPassword(*loaded);
    EXPECT_LT(Clock::now() - next, std::chrono::seconds(2));
    EXPECT_EQ(loaded->settings.smtpWachtwoord, "geheim");
}

// Nothing of the run has begun: the button stays, the lots can go later.
TEST_F(SilentKeyringTest, ARunThatCannotReadThePasswordSaysSoBeforeItStarts) {
    test::writeFile(iniFile(), keyringSettings);
    test::loadSettingsQuietly(state);
    state.deelnemerLijst = test::janPietZoeInARing();
    MailMessage bericht;
    test::RecordingView view;
    test::MessageRecorder messages;
    std::vector<UndeliveredLot> mislukt;
    try {
        stuurBriefels(state, bericht, view, mislukt);
        FAIL() << "the run went ahead";
    } catch (const Exception& error) {
        EXPECT_EQ(std::string(error.what()),
                  "De sleutelbos van het systeem antwoordt niet, dus het wachtwoord is niet "
                  "gelezen");
    }
    EXPECT_TRUE(view.events.empty());
    EXPECT_TRUE(storedPasswordUnread(state.settings));
}

} // namespace
} // namespace briefels
