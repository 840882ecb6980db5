// Runs under with_keyring.sh silent: a Secret Service that never answers. The
// program waits for it as main() sets it up; the user gives the wait up as a
// user does, with input queued as the window system hands it over.
#include "files/settings.h"
#include "find_child.h"
#include "paint_counter.h"
#include "platform/keyring_call.h"
#include "program_under_test.h"
#include "queued_input.h"
#include "smtp_test_server.h"
#include "worker_thread_runner.h"

#include <chrono>
#include <functional>
#include <memory>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace briefels {
namespace {

using test::child;

using Clock = std::chrono::steady_clock;
using test::queueClick;
using test::queueKey;
using Entry = test::MessageRecorder::Entry;

const std::string storedSmtp = "[Smtp]\nServernaam=smtp.example.org\nPoort=587\n"
                               "Antwoordadres=sint@example.org\n";
// The password in the keyring, which the file therefore leaves empty.
const std::string keyringLogIn = storedSmtp + "Inloggen=1\nGebruikersNaam=sint\nWachtwoord=\n";

class KeyringWaitTest : public ::testing::Test {
protected:
    KeyringWaitTest() : previousWait_(setKeyringWait(waitForKeyring)) {}
    ~KeyringWaitTest() override { setKeyringWait(std::move(previousWait_)); }

    void start(const std::string& iniFile) {
        program.reset(); // one recorder and one dialog driver at a time
        program = std::make_unique<test::ProgramUnderTest>();
        test::writeFile(program->state.files.settingsFile(), iniFile);
        program->start();
    }

    // Runs act on the SMTP dialog; returns once it has closed.
    void withDialog(const std::function<void(QWidget&)>& act) {
        program->dialogs.expect(act);
        program->trigger("smtp");
        EXPECT_EQ(program->dialogs.pendingSteps(), 0u);
        EXPECT_TRUE(program->dialogs.forgotten().empty());
    }

    // Half a second into the wait that clicking starts, notes what the window
    // shows and paints, then gives the wait up with the input given.
    void clickAndGiveUp(QAbstractButton& button, QWidget& window,
                        const std::function<void()>& giveUp) {
        const test::PaintCounter paints(window);
        QTimer::singleShot(500, &window, [&] {
            if (const auto* note = window.findChild<QLabel*>(QStringLiteral("wachtwoordPlek"))) {
                waitingNote = note->text().toStdString();
            }
            paintsWhileWaiting = paints.count();
            busy = QGuiApplication::overrideCursor() != nullptr;
            giveUp();
        });
        const Clock::time_point start = Clock::now();
        QTest::mouseClick(&button, Qt::LeftButton);
        waited = Clock::now() - start;
    }

    void okAndGiveUp(const std::function<void(QWidget& dialog)>& giveUp);

    std::string settingsFile() { return test::readFile(program->state.files.settingsFile()); }

    std::unique_ptr<test::ProgramUnderTest> program;
    std::string waitingNote;
    int paintsWhileWaiting = 0;
    bool busy = false;
    Clock::duration waited{};

private:
    KeyringWait previousWait_;
};

const std::string waitingText =
    "Wachten op de sleutelbos van het systeem\u2026 Annuleren of Escape: niet langer wachten.";
const Entry givenUpEntry{MessageKind::Message,
                         "Het wachtwoord staat versluierd in het .ini-bestand: er is niet op de "
                         "sleutelbos van het systeem gewacht."};

const Entry notReadEntry{MessageKind::Error, "Er is niet op de sleutelbos van het systeem "
                                             "gewacht, dus het wachtwoord is niet gelezen."};

// OK stores what was typed; given up in the wait for the keyring, the
// password goes into the file as without a keyring, and one sentence says so.
void KeyringWaitTest::okAndGiveUp(const std::function<void(QWidget& dialog)>& giveUp) {
    start(storedSmtp);
    withDialog([&](QWidget& dialog) {
        QTest::mouseClick(&child<QCheckBox>(dialog, "Inloggen"), Qt::LeftButton, {}, QPoint(6, 12));
        QTest::keyClicks(&child<QLineEdit>(dialog, "Gebruiker"), QStringLiteral("sint"));
        QTest::keyClicks(&child<QLineEdit>(dialog, "Wachtwoord"), QStringLiteral("geheim"));
        clickAndGiveUp(child<QPushButton>(dialog, "btnOk"), dialog, [&] { giveUp(dialog); });
    });
    EXPECT_EQ(waitingNote, waitingText);
    EXPECT_GT(paintsWhileWaiting, 0);
    EXPECT_TRUE(busy);
    EXPECT_LT(waited, keyringTimeLimit);
    EXPECT_EQ(program->messages.entries(), std::vector<Entry>{givenUpEntry});
    EXPECT_NE(settingsFile().find(
                  "\nGebruikersNaam=sint\nWachtwoord=" + scramblePassword("geheim") + "\n"),
              std::string::npos);
    EXPECT_EQ(program->state.settings.wachtwoordPlek, SecretPlace::SettingsFile);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(KeyringWaitTest, EscapeWhileOkWaitsKeepsThePasswordInTheFile) {
    okAndGiveUp([](QWidget& dialog) { queueKey(dialog, Qt::Key_Escape); });
}

TEST_F(KeyringWaitTest, AnnulerenWhileOkWaitsKeepsThePasswordInTheFile) {
    okAndGiveUp([](QWidget& dialog) { queueClick(child<QPushButton>(dialog, "btnAnnuleren")); });
}

// The dialog shows and stores without asking the keyring; the password field
// stays empty on the stored password, which OK keeps.
TEST_F(KeyringWaitTest, AStoredPasswordStaysInTheKeyringUntilALogInNeedsIt) {
    start(keyringLogIn);
    Clock::duration took{};
    withDialog([&](QWidget& dialog) {
        auto& field = child<QLineEdit>(dialog, "Wachtwoord");
        EXPECT_EQ(field.text(), QString());
        EXPECT_EQ(field.placeholderText(), QStringLiteral("bewaard in de sleutelbos"));
        EXPECT_EQ(child<QLabel>(dialog, "wachtwoordPlek").text().toStdString(),
                  "Het wachtwoord staat in de sleutelbos van het systeem.");
        auto& poort = child<QLineEdit>(dialog, "Poort");
        poort.selectAll();
        QTest::keyClicks(&poort, QStringLiteral("465"));
        const Clock::time_point start = Clock::now();
        QTest::mouseClick(&child<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
        took = Clock::now() - start;
    });
    EXPECT_LT(took, keyringTimeLimit);
    EXPECT_EQ(settingsFile(), "[Smtp]\nServernaam=smtp.example.org\nPoort=465\n"
                              "Antwoordadres=sint@example.org\nInloggen=1\nGebruikersNaam=sint\n"
                              "Wachtwoord=\n");
    EXPECT_TRUE(storedPasswordUnread(program->state.settings));
    EXPECT_TRUE(program->messages.entries().empty());
}

// Test needs the stored password: it waits for the keyring, and given up, it
// says why and sends nothing.
TEST_F(KeyringWaitTest, TestWithTheStoredPasswordSaysWhyTheKeyringGaveNone) {
    test::useSmtpLibrary();
    test::SmtpTestServer server;
    std::string iniFile = keyringLogIn;
    iniFile.replace(iniFile.find("smtp.example.org\nPoort=587"), 26,
                    "127.0.0.1\nPoort=" + std::to_string(server.port()));
    start(iniFile);
    withDialog([&](QWidget& dialog) {
        clickAndGiveUp(child<QPushButton>(dialog, "btnTest"), dialog,
                       [&] { queueKey(dialog, Qt::Key_Escape); });
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(child<QLabel>(dialog, "wachtwoordPlek").text().toStdString(),
                  "Het wachtwoord staat in de sleutelbos van het systeem.");
        QTest::mouseClick(&child<QPushButton>(dialog, "btnAnnuleren"), Qt::LeftButton);
    });
    EXPECT_EQ(waitingNote, waitingText);
    EXPECT_EQ(program->messages.entries(), std::vector<Entry>{notReadEntry});
    EXPECT_EQ(server.connectionCount(), 0u);
}

// The run's stop button gives the wait up as Escape does; the run has not
// begun, so the lots can go once the keyring answers.
TEST_F(KeyringWaitTest, TheStopButtonGivesUpAWaitBeforeTheRun) {
    start(keyringLogIn +
          "[Deelnemers]\nAantal=3\nNaam0=Jan\nEmail0=jan@example.org\n"
          "Naam1=Piet\nEmail1=piet@example.org\nNaam2=Zoë\nEmail2=zoe@example.org\n");
    test::writeFile(program->state.files.templateFile(), "Beste {naam}, jij trekt {briefel}.");
    QTest::mouseClick(&program->button("btnTrek"), Qt::LeftButton);
    QPushButton& stuur = program->button("btnStuur");
    ASSERT_TRUE(stuur.isEnabled());
    clickAndGiveUp(stuur, program->window(), [&] { queueClick(program->button("btnStoppen")); });
    EXPECT_LT(waited, keyringTimeLimit);
    EXPECT_EQ(program->messages.entries(), std::vector<Entry>{notReadEntry});
    EXPECT_TRUE(stuur.isEnabled());
    EXPECT_FALSE(program->button("btnStoppen").isVisible());
}

} // namespace
} // namespace briefels
