/*
 * Tests stuurBriefels, which mails every participant the lot drawn for him or her in one SMTP
 * session per message. It logs each outcome, reports failures through the message recorder and the
 * view, and fills a list of UndeliveredLot entries for a later resend. The fixture sets up a
 * three-person ring, a two-line CRLF template and a local server name. run() takes the port per
 * test, so a test can use a recording server, a refusing or faulty one, or a closed port. The
 * checks cover the log file, the recorded view events, the messages and questions shown, the
 * failed positions and state.briefelsVerstuurd.
 */
#include "app_state.h"
#include "exception.h"
#include "log_entries.h"
#include "mailing/sending_run.h"
#include "message_recorder.h"
#include "recording_view.h"
#include "ring_draw.h"
#include "smtp_test_server.h"
#include "stalled_port.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace briefels {
namespace {

using Lines = std::vector<std::string>;

class SendingRunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::useSmtpLibrary(); }

    // Jan drew Piet, Piet drew Zoë, Zoë drew Jan.
    void SetUp() override {
        state.deelnemerLijst = test::janPietZoeInARing();
        // Kept equal to the size of the ring set up on the line above.
        state.deelnemersAantal = 3;
        state.settings.smtpAntwoordadres = "sint@example.org";
        test::writeFile(state.files.templateFile(), "Beste {naam},\r\nJij trekt {BRIEFEL}.\r\n");
        state.settings.smtpServernaam = "127.0.0.1";
    }

    // Only the port changes between tests; the run fills the fixture's mislukt list.
    void run(int port) {
        state.settings.smtpPoort = port;
        stuurBriefels(state, bericht, view, mislukt);
    }

    std::vector<std::size_t> positions() const {
        std::vector<std::size_t> result;
        for (const UndeliveredLot& lot : mislukt) {
            result.push_back(lot.position);
        }
        return result;
    }

    Lines log() const { return test::logEntries(state.files.logFile()); }

    test::TempDir dir;
    AppState state{AppFiles(dir.file("briefels"))};
    MailMessage bericht;
    test::RecordingView view;
    test::MessageRecorder messages;
    std::vector<UndeliveredLot> mislukt;
};

TEST_F(SendingRunTest, MailsEveryParticipantHisOrHerLotInASessionOfItsOwn) {
    test::SmtpTestServer server;
    run(server.port());

    const auto& received = server.waitForMessages(3);
    ASSERT_EQ(received.size(), 3u);
    // {BRIEFEL} gives the drawn name in capitals, Ë included, and the template's closing CRLF
    // leaves an empty last body line.
    const Lines expectedBodies[] = {{"Beste Jan,", "Jij trekt PIET.", ""},
                                    {"Beste Piet,", "Jij trekt ZOË.", ""},
                                    {"Beste Zoë,", "Jij trekt JAN.", ""}};
    for (std::size_t i = 0; i < 3; ++i) {
        const DEELNEMER& deelnemer = state.deelnemerLijst[i];
        EXPECT_EQ(received[i].rcptTos, Lines{deelnemer.email});
        EXPECT_EQ(received[i].to,
                  (std::vector<test::ReceivedMailbox>{{deelnemer.naam, deelnemer.email}}));
        EXPECT_EQ(received[i].from,
                  (std::vector<test::ReceivedMailbox>{{"Sint", "sint@example.org"}}));
        EXPECT_EQ(received[i].subject, "Jouw briefel van Sint");
        EXPECT_EQ(received[i].bodyLines, expectedBodies[i]);
        // Connections are numbered from 1, so message i arriving on connection i + 1 shows that
        // each message had its own session.
        EXPECT_EQ(received[i].connection, int(i + 1));
    }
    EXPECT_EQ(log(), (Lines{"GOED: Verzenden naar Jan <jan@example.org>",
                            "GOED: Verzenden naar Piet <piet@example.org>",
                            "GOED: Verzenden naar Zoë <zoe@example.org>"}));
    // The view is first switched and reset. Each participant then gets progress, a row, a build
    // status, a send status and an emptied status. After the loop the progress is cleared and a
    // summary is shown, and the last event is "trek aan".
    Lines expectedView{"stuur uit", "reset"};
    for (const DEELNEMER& d : state.deelnemerLijst) {
        // The pointer difference from the list's start gives the index, and adding 1 gives the
        // 1-based number shown in the progress.
        const std::string nummer = std::to_string(&d - state.deelnemerLijst.data() + 1);
        expectedView.insert(expectedView.end(),
                            {"voortgang " + nummer + " van 3", "rij " + d.naam,
                             "status Bezig met het bouwen van het bericht voor " + d.naam,
                             "status Bezig met het verzenden van het bericht voor " + d.naam,
                             "status "});
    }
    expectedView.insert(expectedView.end(),
                        {"voortgang ", "voortgang 3 verstuurd, 0 mislukt", "trek aan"});
    EXPECT_EQ(view.events, expectedView);
    EXPECT_TRUE(messages.entries().empty());

    // A later run adds to the same log.
    run(server.port());
    EXPECT_EQ(log().size(), 6u);
}

TEST_F(SendingRunTest, AFailedMessageIsLoggedAndTheRunGoesOn) {
    test::SmtpServerOptions options;
    options.rejectRecipient = "piet@example.org";
    test::SmtpTestServer server(options);
    // The server refuses only Piet's recipient, so the run must go on to Zoë after the failure.
    run(server.port());

    EXPECT_EQ(log(),
              (Lines{"GOED: Verzenden naar Jan <jan@example.org>",
                     "FOUT: Verzenden naar Piet <piet@example.org> - 550 5.1.1 Onbekende ontvanger",
                     "GOED: Verzenden naar Zoë <zoe@example.org>"}));
    const auto& received = server.waitForMessages(2);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].rcptTos, Lines{"zoe@example.org"});
    ASSERT_EQ(messages.texts(), Lines{"Fout bij verzenden bericht naar piet@example.org"});
    // The details have three lines: the reason, the server's reply, and where to correct the
    // address.
    EXPECT_EQ(messages.entries()[0].details,
              "Onbekende ontvanger\n"
              "Antwoord van de server: 550 5.1.1 Onbekende ontvanger\n"
              "Controleer het adres in Instellingen > Deelnemers");
    // A refused recipient asks no question; only a failed connection does.
    EXPECT_TRUE(messages.questions().empty());
    EXPECT_EQ(positions(), std::vector<std::size_t>{1});
    // The failed lot holds the server's reply once, without the reason text shown before it.
    EXPECT_EQ(mislukt[0].description(), "550 5.1.1 Onbekende ontvanger"); // the reply once
    // Jan and Zoë are counted, and Piet is not.
    EXPECT_EQ(state.briefelsVerstuurd, 2u);
    EXPECT_EQ(Lines(view.events.end() - 2, view.events.end()),
              (Lines{"voortgang 2 verstuurd, 1 mislukt", "trek aan"}));
}

// Each answer is on record as it comes, before the goodbye; a refusal out of
// step after it overturns it, and the log says so on the next line.
TEST_F(SendingRunTest, ARefusalAfterTheMessageWasTakenFollowsItsEntry) {
    test::SmtpServerOptions options;
    // With this fault option each message is taken and then refused, which the expected log shows
    // as a GOED line followed by a FOUT line per participant.
    options.fault = "late-0.1";
    test::SmtpTestServer server(options);
    run(server.port());

    Lines expectedLog;
    for (const DEELNEMER& d : state.deelnemerLijst) {
        expectedLog.push_back("GOED: Verzenden naar " + d.naam + " <" + d.email + ">");
        expectedLog.push_back("FOUT: Verzenden naar " + d.naam + " <" + d.email +
                              "> - De server antwoordt onduidelijk");
    }
    EXPECT_EQ(log(), expectedLog);
    EXPECT_EQ(server.waitForMessages(3).size(), 3u);
    ASSERT_EQ(messages.entries().size(), 3u);
    EXPECT_EQ(messages.entries()[0].text, "Fout bij verzenden bericht naar jan@example.org");
    EXPECT_EQ(messages.entries()[0].details, "De server antwoordt onduidelijk\n"
                                             "Antwoord van de server: 554 5.6.0 Bericht geweigerd\n"
                                             "De server kan het bericht toch hebben aangenomen.");
    EXPECT_TRUE(messages.questions().empty()); // connected: no question about the server
    // All three positions fail and none is counted, so the refusal overturns the earlier success.
    EXPECT_EQ(positions(), (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(state.briefelsVerstuurd, 0u);
}

// Addresses from a hand-edited file that are no mailbox never reach the
// envelope: each fails before its session, as no failure to connect.
TEST_F(SendingRunTest, AnAddressThatIsNoMailboxIsNotSent) {
    test::SmtpTestServer server;
    // Three hand-edited forms: a name with an address in brackets, two addresses in one field, and
    // an address with text after it. Each must be turned down before any session.
    for (const char* address :
         {"Jan <evil@attacker.example>", "jan@example.org, evil@attacker.example",
          "jan@example.org> NOTIFY=NEVER"}) {
        SCOPED_TRACE(address);
        // The log and the messages are reset per address, so each pass checks only its own run.
        std::filesystem::remove(state.files.logFile());
        messages.clear();
        state.deelnemerLijst[0].email = address;
        run(server.port());

        EXPECT_EQ(log(), (Lines{"FOUT: Verzenden naar Jan <" + std::string(address) +
                                    "> - Het e-mailadres is ongeldig",
                                "GOED: Verzenden naar Piet <piet@example.org>",
                                "GOED: Verzenden naar Zoë <zoe@example.org>"}));
        ASSERT_EQ(messages.texts(),
                  Lines{"Fout bij verzenden bericht naar " + std::string(address)});
        EXPECT_EQ(messages.entries()[0].details,
                  "Het e-mailadres is ongeldig\nControleer het adres in Instellingen > Deelnemers");
        EXPECT_TRUE(messages.questions().empty());
        EXPECT_EQ(positions(), std::vector<std::size_t>{0});
    }
    EXPECT_EQ(server.connectionCount(), 6u); // Piet's and Zoë's, three times
    // Every message that did arrive has a single recipient and none of the rejected address text.
    for (const test::ReceivedMessage& received : server.messages()) {
        EXPECT_EQ(received.rcptTos.size(), 1u);
        EXPECT_EQ(received.raw.find("attacker"), std::string::npos);
    }
}

// Asked once after the first failed connection; going on visits everybody.
TEST_F(SendingRunTest, AnUnreachableServerCostsTwoMessagesAndAFailedEntryPerParticipant) {
    // Nothing listens on a closed port, so each connection fails. The recorder's answer is left as
    // it is, and with it the run goes on through all three participants.
    run(test::closedPort());
    Lines expectedMessages;
    Lines expectedLog;
    for (const DEELNEMER& d : state.deelnemerLijst) {
        expectedMessages.push_back("Fout bij verbinden met 127.0.0.1");
        expectedMessages.push_back("Fout bij verzenden bericht naar " + d.email);
        expectedLog.push_back("FOUT: Verzenden naar " + d.naam + " <" + d.email +
                              "> - De server is niet bereikbaar");
    }
    // Each participant gets two messages: one for the connection and one for the send.
    EXPECT_EQ(messages.texts(), expectedMessages);
    for (const test::MessageRecorder::Entry& entry : messages.entries()) {
        EXPECT_EQ(entry.details, "De server is niet bereikbaar\n"
                                 "Controleer de servernaam en poort in Instellingen > SMTP");
    }
    // Asked once only, after the first failure, with the two participants still to go.
    EXPECT_EQ(messages.questions(),
              Lines{"De verbinding met 127.0.0.1 is mislukt. Nog 2 deelnemers te gaan: "
                    "doorgaan of stoppen?"});
    EXPECT_EQ(log(), expectedLog);
    EXPECT_EQ(positions(), (std::vector<std::size_t>{0, 1, 2}));
}

// Stoppen, the question's default, ends the run: the others get no line and are offered again.
TEST_F(SendingRunTest, StoppingAfterTheFirstFailedConnectionLeavesTheRestForTheResend) {
    // Answering false stops the run at the question.
    messages.answer = [](const std::string&) { return false; };
    run(test::closedPort());

    EXPECT_EQ(messages.texts(), (Lines{"Fout bij verbinden met 127.0.0.1",
                                       "Fout bij verzenden bericht naar jan@example.org"}));
    // Only Jan was tried, so only Jan is logged.
    EXPECT_EQ(log(), Lines{"FOUT: Verzenden naar Jan <jan@example.org> - De server is niet "
                           "bereikbaar"});
    // All three positions are failed: Jan's because it was tried, Piet's and Zoë's because they
    // were not.
    EXPECT_EQ(positions(), (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(mislukt[1].description(), "niet geprobeerd");
    EXPECT_TRUE(mislukt[2].offered());
    // The summary counts the untried lots as failed.
    EXPECT_EQ(Lines(view.events.end() - 2, view.events.end()),
              (Lines{"voortgang 0 verstuurd, 3 mislukt", "trek aan"}));
}

// The message on its way when Stoppen is pressed still goes out and is logged.
TEST_F(SendingRunTest, StoppenEndsTheRunAfterTheSessionInProgress) {
    test::SmtpTestServer server;
    // The recording view asks to stop once two rows have been shown, which is while Piet's session
    // is under way.
    view.stopAfterRows = 2;
    run(server.port());

    EXPECT_EQ(server.waitForMessages(2).size(), 2u);
    EXPECT_EQ(log(), (Lines{"GOED: Verzenden naar Jan <jan@example.org>",
                            "GOED: Verzenden naar Piet <piet@example.org>"}));
    EXPECT_EQ(positions(), std::vector<std::size_t>{2});
    // Zoë's lot is the only one left, so it is the first entry and is marked as not tried.
    EXPECT_EQ(mislukt[0].result.state, MessageResult::State::notTried);
    EXPECT_EQ(state.briefelsVerstuurd, 2u);
    // Stopping shows no message.
    EXPECT_TRUE(messages.entries().empty());
}

TEST_F(SendingRunTest, AMissingTemplateEndsTheRunBeforeAnyConnection) {
    std::filesystem::remove(state.files.templateFile());
    test::SmtpTestServer server;
    try {
        run(server.port());
        // Reached only if the run does not throw; an exception of another type escapes and fails
        // the test as well.
        FAIL() << "the run went on";
    } catch (const Exception& error) {
        EXPECT_STREQ(error.what(), "Kan invoerbestand niet lezen");
        // wayOn gives the user the steps to take before a new draw.
        EXPECT_EQ(error.wayOn(), "Herstel het sjabloon (Bestand > Sjabloon bewerken) en sluit daarna "
                                 "Instellingen > Deelnemers met OK; dan kan er opnieuw getrokken "
                                 "worden.");
    }
    // The template is read before any session, so the server never sees a connection.
    EXPECT_EQ(server.connectionCount(), 0u);
    EXPECT_TRUE(log().empty());
    // Every participant again and no status: nothing looks lost or still going.
    EXPECT_EQ(view.events,
              (Lines{"stuur uit", "reset", "voortgang 1 van 3", "rij Jan",
                     "status Bezig met het bouwen van het bericht voor Jan", "voortgang ", "reset",
                     "rij Jan", "rij Piet", "rij Zoë", "status "}));
    EXPECT_EQ(messages.texts(),
              Lines{"Kan bestand " + state.files.templateFile() + " niet openen voor lezen"});
}

TEST_F(SendingRunTest, TheDiagnosticModeOnlyLogsTheDrawnPairs) {
    // In this mode the run writes only the drawn pairs to the log and opens no session.
    state.settings.debugLogging = true;
    test::SmtpTestServer server;
    run(server.port());
    EXPECT_EQ(log(), (Lines{"Jan trekt Piet", "Piet trekt Zoë", "Zoë trekt Jan"}));
    // Only the first and last view events are shown, with no progress or rows.
    EXPECT_EQ(view.events, (Lines{"stuur uit", "trek aan"}));
    EXPECT_EQ(server.connectionCount(), 0u);
}

} // namespace
} // namespace briefels
