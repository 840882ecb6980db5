// Runs under with_keyring.sh locked: gnome-keyring with its login keyring
// locked, whose unlock prompt shows on a display of the test's own, where
// the test answers it as a user would, or leaves it.
#include "core_application.h"
#include "exception.h"
#include "files/ini_file.h"
#include "files/secret_store.h"
#include "files/secret_texts.h"
#include "files/settings.h"
#include "keyring_prompt.h"
#include "oauth/token_store.h"
#include "platform/keyring_call.h"
#include "stored_settings.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace briefels {
namespace {

using Clock = std::chrono::steady_clock;
using Prompt = test::KeyringPrompt;

class LockedKeyringTest : public ::testing::Test, protected test::StoredSettings {
protected:
    void SetUp() override { test::useCoreApplication(); }
};

TEST_F(LockedKeyringTest, ACancelledUnlockKeepsThePasswordScrambledInTheFile) {
    const KeptInFileNote note;
    {
        const Prompt cancel(Prompt::Answer::cancel);
        storeWithPassword("geheim");
    }
    EXPECT_EQ(state.settings.wachtwoordPlek, SecretPlace::SettingsFile);
    EXPECT_TRUE(passwordInFile("geheim"));
    ASSERT_TRUE(note.kept());
    EXPECT_EQ(keptInFileText(*note.kept()),
              "Het wachtwoord staat versluierd in het .ini-bestand: de sleutelbos van het "
              "systeem werd niet ontgrendeld.");

    // Started again, the program has it from the file, without a prompt.
    const auto loaded = loadedAgain();
    EXPECT_EQ(loaded->settings.smtpWachtwoord, "geheim");
    EXPECT_FALSE(storedPasswordUnread(loaded->settings));
}

TEST_F(LockedKeyringTest, UnlockedAtThePromptTheKeyringKeepsThePassword) {
    {
        const Prompt unlock(Prompt::Answer::unlock);
        storeWithPassword("geheim");
    }
    EXPECT_EQ(state.settings.wachtwoordPlek, SecretPlace::Keyring);
    EXPECT_NE(iniText().find("\nWachtwoord=\n"), std::string::npos);

    // Locked again, as a screen lock does: a read puts the prompt up again.
    // Cancelled, it gives nothing, and the run that needs it says so first.
    test::lockTestKeyring();
    const auto loaded = loadedAgain();
    try {
        const Prompt cancel(Prompt::Answer::cancel);
        readStoredPassword(*loaded);
        FAIL() << "a password without unlocking";
    } catch (const Exception& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Het wachtwoord is niet uit de sleutelbos van het systeem te halen: ontgrendel "
                  "die, of vul het wachtwoord opnieuw in bij Instellingen > SMTP");
    }
    EXPECT_TRUE(storedPasswordUnread(loaded->settings));
    {
        const Prompt unlock(Prompt::Answer::unlock);
        readStoredPassword(*loaded);
    }
    EXPECT_EQ(loaded->settings.smtpWachtwoord, "geheim");
}

// The prompt holds the keyboard and the pointer: only the program's own limit
// ends the wait. The keyring is not asked again while that call is out.
TEST_F(LockedKeyringTest, APromptLeftUnansweredEndsTheWaitAtTheLimit) {
    expectStoreEndsAtTheLimit("geheim");
    EXPECT_TRUE(Prompt::shown());

    const Clock::time_point next = Clock::now();
    SettingsTokenStore(iniFile()).store("vernieuwing");
    EXPECT_LT(Clock::now() - next, std::chrono::seconds(2));
    EXPECT_NE(iniText().find("\nInlogToken=" + scramblePassword("vernieuwing") + "\n"),
              std::string::npos);

    // Once the prompt is answered that call ends, and the keyring is asked again.
    { const Prompt cancel(Prompt::Answer::cancel); }
    const std::string probe = "Briefels-test niet bewaard";
    for (int tries = 0; tries < 50 && readFromKeyring(probe).status == KeyringStatus::noAnswer;
         ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    {
        const Prompt unlock(Prompt::Answer::unlock);
        storeWithPassword("nieuw");
    }
    EXPECT_EQ(state.settings.wachtwoordPlek, SecretPlace::Keyring);
    EXPECT_NE(iniText().find("\nWachtwoord=\n"), std::string::npos);
}

} // namespace
} // namespace briefels
