/*
 * Tests the participants dialog's Test button, which mails a test message to each participant in
 * the grid. It covers the checks made before sending, the confirmation question, sending to a
 * local SMTP test server, logging and status, and how failures end the run. The fixture fills in a
 * server name, a reply address and two participants. Each test sets the port and extends the list,
 * then opens the dialog so key clicks reach its focus widget. MessageRecorder captures message
 * boxes and questions, and its onMessage hook lets a test read widget state at the moment a
 * message appears.
 */
#include "app_state.h"
#include "log_entries.h"
#include "message_recorder.h"
#include "participants_dialog.h"
#include "participants_grid.h"
#include "smtp_test_server.h"
#include "stalled_port.h"
#include "temp_dir.h"

#include <filesystem>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

namespace briefels {
namespace {

using Lines = std::vector<std::string>;
using Entry = test::MessageRecorder::Entry;

class ParticipantsTestMailingTest : public ::testing::Test {
protected:
    // Runs once for the suite, before any test sends mail.
    static void SetUpTestSuite() { test::useSmtpLibrary(); }

    // Only two participants by default, which the dialog refuses, so each test that must send adds
    // a third.
    ParticipantsTestMailingTest() {
        state.settings.smtpServernaam = "127.0.0.1";
        state.settings.smtpAntwoordadres = "sint@example.org";
        state.deelnemerLijst = {DEELNEMER("Anna", "anna@example.org"),
                                DEELNEMER("Bert", "bert@example.org")};
    }

    ~ParticipantsTestMailingTest() override { dialog.hide(); }

    void open() {
        dialog.show();
        // Makes the dialog the active window so QApplication::focusWidget returns its widget for
        // the key clicks below.
        QApplication::setActiveWindow(&dialog);
        QApplication::processEvents();
    }

    // Types a participant into the entry row, as the organiser does, without OK.
    void typeParticipant(const std::string& naam, const std::string& email) {
        // Ctrl+End goes to the entry row; the Return at the end commits the row to the grid, while
        // the stored list stays as it was, since OK is never pressed.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
        type(naam);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        type(email);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }

    // Key by key to whatever has the focus: the cell editor once typing opened it.
    static void type(const std::string& text) {
        for (const char c : text) {
            // Each character goes to the current focus widget, which after the first key is the
            // cell editor that typing opened.
            QTest::keyClick(QApplication::focusWidget(), c);
        }
    }

    QPushButton& button(const char* name) { return *dialog.findChild<QPushButton*>(name); }
    QString status() { return dialog.findChild<QStatusBar*>("StatusBar1")->currentMessage(); }
    // Both buttons are switched off during a run, so both enabled means the dialog is usable
    // again.
    bool buttonsEnabled() { return button("btnOk").isEnabled() && button("btnTest").isEnabled(); }
    void clickTest() { QTest::mouseClick(&button("btnTest"), Qt::LeftButton); }
    Lines log() { return test::logEntries(state.files.logFile()); }

    test::TempDir dir;
    test::MessageRecorder messages;
    // The files live in a fresh temporary folder, so a log or settings file found later was
    // written by this test.
    AppState state{AppFiles(dir.file("briefels"))};
    TForm3 dialog{state};
};

TEST_F(ParticipantsTestMailingTest, RefusesWithoutReplyAddressServerOrThreeParticipants) {
    struct Case {
        const char* antwoordadres;
        const char* servernaam;
        std::size_t participants;
        const char* message;
    };
    // Checked in order: a reply address of only blanks and tabs counts as missing, and with the
    // server name also empty only the reply address message comes, so the reply address is checked
    // first; then blank server name; then too few participants with valid settings.
    const Case cases[] = {
        {" \t ", "", 3, "Het antwoordadres ontbreekt bij SMTP instellingen"},
        {"sint@example.org", "  ", 3, "De servernaam ontbreekt bij SMTP instellingen"},
        {"sint@example.org", "127.0.0.1", 2, "Onvoldoende deelnemers voor een briefels trekking"},
    };
    for (const Case& c : cases) {
        state.settings.smtpAntwoordadres = c.antwoordadres;
        state.settings.smtpServernaam = c.servernaam;
        // Trimming to two drops the Cees added in an earlier case, so each case starts from Anna
        // and Bert.
        state.deelnemerLijst.resize(2, DEELNEMER("", ""));
        if (c.participants == 3) {
            state.deelnemerLijst.emplace_back("Cees", "cees@example.org");
        }
        open();
        messages.clear();
        clickTest();
        // Exactly one message and no question: the refusal comes before the confirmation is asked.
        EXPECT_EQ(messages.texts(), Lines{c.message});
        EXPECT_TRUE(buttonsEnabled());
        dialog.hide();
    }
    // No log file means no participant was attempted in any case.
    EXPECT_FALSE(std::filesystem::exists(state.files.logFile()));
}

TEST_F(ParticipantsTestMailingTest, MailsEveryParticipantInTheGridEvenUnsaved) {
    test::SmtpTestServer server;
    state.settings.smtpPoort = server.port();
    open();
    // The name carries leading and trailing spaces; the mail and the log below show it trimmed to
    // "Cees van Dam".
    typeParticipant("  Cees van Dam ", "cees@example.org");
    const DeelnemerLijst savedList = state.deelnemerLijst;

    // While the final message is open the run is over but the buttons are still off.
    bool offAtTheEnd = false;
    // Runs while the final message is shown and records whether OK is still off at that moment.
    messages.onMessage = [&](const Entry&) { offAtTheEnd = !button("btnOk").isEnabled(); };
    clickTest();

    EXPECT_EQ(messages.texts(), Lines{"Alle deelnemers zijn afgehandeld"});
    // The count of 3 includes Cees, who exists only in the grid, not in the stored list.
    EXPECT_EQ(messages.questions(),
              Lines{"Er gaat nu een testbericht naar alle 3 deelnemers. Testberichten versturen?"});
    EXPECT_TRUE(offAtTheEnd);
    // The third mail received is Cees's, so the participants are mailed in grid order.
    const auto& received = server.waitForMessages(3);
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[2].to,
              (std::vector<test::ReceivedMailbox>{{"Cees van Dam", "cees@example.org"}}));
    EXPECT_EQ(received[2].from,
              (std::vector<test::ReceivedMailbox>{{"Test Sint", "sint@example.org"}}));
    EXPECT_EQ(received[2].subject, "Testbericht");
    EXPECT_EQ(
        received[2].bodyLines,
        (Lines{"Beste Cees van Dam,", "", "Dit is een testbericht van het Briefels programma.",
               "Wees zo goed om dit bericht te beantwoorden, zodat Sint zeker weet",
               "dat een later gestuurd briefel ook aan zal komen.", "", "Sint"}));
    EXPECT_EQ(log(), (Lines{"GOED: Testbericht naar Anna <anna@example.org> verzonden",
                            "GOED: Testbericht naar Bert <bert@example.org> verzonden",
                            "GOED: Testbericht naar Cees van Dam <cees@example.org> verzonden"}));
    EXPECT_TRUE(status().isEmpty());
    EXPECT_TRUE(buttonsEnabled());
    EXPECT_TRUE(dialog.isVisible());
    // The run works from the grid's rows, copied to the work list, while the stored list keeps its
    // two entries.
    EXPECT_EQ(state.werkLijst.size(), 3u);
    EXPECT_EQ(dialog.participantRows(), 3);
    EXPECT_EQ(state.deelnemerLijst.size(), savedList.size()); // nothing stored or replaced
    // No settings file: the test run stores nothing.
    EXPECT_FALSE(std::filesystem::exists(state.files.settingsFile()));
}

TEST_F(ParticipantsTestMailingTest, NeeToTheQuestionMailsNobody) {
    test::SmtpTestServer server;
    state.settings.smtpPoort = server.port();
    state.deelnemerLijst.emplace_back("Cees", "cees@example.org");
    // Answers Nee to the confirmation question.
    messages.answer = [](const std::string&) { return false; };
    open();
    clickTest();

    EXPECT_EQ(messages.questions().size(), 1u);
    EXPECT_TRUE(messages.entries().empty());
    // Nee must stop the run before any connection to the server is made.
    EXPECT_EQ(server.connectionCount(), 0u);
    EXPECT_FALSE(std::filesystem::exists(state.files.logFile()));
    EXPECT_TRUE(buttonsEnabled());
}

TEST_F(ParticipantsTestMailingTest, AnUnreachableServerFailsEveryParticipantAndTheRunEnds) {
    // A port with nothing listening, so each connection attempt fails.
    state.settings.smtpPoort = test::closedPort();
    state.deelnemerLijst.emplace_back("Cees", "cees@example.org");
    open();
    QString statusDuringRun;
    messages.onMessage = [&](const Entry& entry) {
        // Captures the status only at the first connect failure, which falls while the run is
        // still going.
        if (statusDuringRun.isEmpty() && entry.text.starts_with("Fout bij verbinden")) {
            statusDuringRun = status();
        }
    };
    clickTest();

    Lines expectedMessages;
    Lines expectedLog;
    // Two messages and one log line per participant; with three participants that gives six
    // messages plus the final one, seven in all.
    for (const DEELNEMER& d : state.werkLijst) {
        expectedMessages.push_back("Fout bij verbinden met 127.0.0.1");
        expectedMessages.push_back("Fout bij verzenden bericht naar " + d.email);
        expectedLog.push_back("FOUT: Testbericht naar " + d.naam + " <" + d.email +
                              "> NIET verzonden - De server is niet bereikbaar");
    }
    expectedMessages.push_back("Alle deelnemers zijn afgehandeld");
    EXPECT_EQ(messages.texts(), expectedMessages);
    EXPECT_EQ(log(), expectedLog);
    EXPECT_EQ(statusDuringRun, QStringLiteral("Bezig met het verzenden van testberichten"));
    EXPECT_TRUE(buttonsEnabled());
}

TEST_F(ParticipantsTestMailingTest, TheStatusBarCountsTheParticipantsWhileTheRunLasts) {
    state.settings.smtpPoort = test::closedPort();
    state.deelnemerLijst.emplace_back("Cees", "cees@example.org");
    open();
    const auto* progress = dialog.findChild<QLabel*>("progressLabel");
    ASSERT_NE(progress, nullptr);
    // The progress label sits in the status bar itself.
    EXPECT_EQ(progress->parentWidget(), dialog.findChild<QStatusBar*>("StatusBar1"));
    std::vector<QString> shown; // at each connect failure and at the final message
    messages.onMessage = [&](const Entry& entry) {
        // Skips the send error that follows each connect failure, so one entry is taken per
        // participant plus one at the final message.
        if (!entry.text.starts_with("Fout bij verzenden")) {
            shown.push_back(progress->isVisible() ? progress->text() : QString());
        }
    };
    clickTest();
    // Shows "n van 3" at the nth participant; at the final message the label is hidden, recorded
    // as an empty string.
    EXPECT_EQ(shown, (std::vector<QString>{"1 van 3", "2 van 3", "3 van 3", ""}));
}

// Linux alone: the log is a symbolic link to /dev/full.
#ifndef _WIN32
TEST_F(ParticipantsTestMailingTest, ALogThatCannotBeWrittenEndsTheRunWithTheButtonsUsable) {
    test::SmtpTestServer server;
    state.settings.smtpPoort = server.port();
    state.deelnemerLijst.emplace_back("Cees", "cees@example.org");
    // Opening /dev/full succeeds but every write to it fails with no space left, so the failure
    // shows only when the first log line is written.
    std::filesystem::create_symlink("/dev/full", state.files.logFile()); // opens, never writes
    open();
    clickTest();

    const std::string failed = "Kan niet schrijven naar logbestand " + state.files.logFile();
    // The failure is reported once as a message and once as an error ending with a period.
    EXPECT_EQ(messages.entries(), (std::vector<Entry>{{MessageKind::Message, failed},
                                                      {MessageKind::Error, failed + "."}}));
    // The first participant's mail reaches the server; the log write that follows it is what
    // fails.
    EXPECT_EQ(server.waitForMessages(1).size(), 1u);
    EXPECT_TRUE(buttonsEnabled());
}
#endif

} // namespace
} // namespace briefels
