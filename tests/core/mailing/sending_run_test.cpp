#include "app_state.h"
#include "data_module.h"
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
        state.deelnemersAantal = 3;
        state.settings.smtpAntwoordadres = "sint@example.org";
        test::writeFile(state.files.templateFile(), "Beste {naam},\r\nJij trekt {BRIEFEL}.\r\n");
        dm.IdSmtp1.MailAgent = mailAgent;
        dm.IdSmtp1.Host = "127.0.0.1";
    }

    void run(int port) {
        dm.IdSmtp1.Port = port;
        mislukt = stuurBriefels(state, dm.IdSmtp1, bericht, view);
    }

    Lines log() const { return test::logEntries(state.files.logFile()); }

    test::TempDir dir;
    AppState state{AppFiles(dir.file("briefels"))};
    Tdm dm;
    MailMessage bericht;
    test::RecordingView view;
    test::MessageRecorder messages;
    std::vector<std::size_t> mislukt;
};

TEST_F(SendingRunTest, MailsEveryParticipantHisOrHerLotInASessionOfItsOwn) {
    test::SmtpTestServer server;
    run(server.port());

    const auto& received = server.waitForMessages(3);
    ASSERT_EQ(received.size(), 3u);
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
        EXPECT_EQ(received[i].connection, int(i + 1));
    }
    EXPECT_EQ(log(), (Lines{"GOED: Verzenden naar Jan <jan@example.org>",
                            "GOED: Verzenden naar Piet <piet@example.org>",
                            "GOED: Verzenden naar Zoë <zoe@example.org>"}));
    Lines expectedView{"stuur uit", "reset"};
    for (const DEELNEMER& d : state.deelnemerLijst) {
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
    run(server.port());

    EXPECT_EQ(log(), (Lines{"GOED: Verzenden naar Jan <jan@example.org>",
                            "FOUT: Verzenden naar Piet <piet@example.org>",
                            "GOED: Verzenden naar Zoë <zoe@example.org>"}));
    const auto& received = server.waitForMessages(2);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].rcptTos, Lines{"zoe@example.org"});
    EXPECT_EQ(messages.texts(), Lines{"Fout bij verzenden bericht naar piet@example.org"});
    EXPECT_EQ(mislukt, std::vector<std::size_t>{1});
    EXPECT_EQ(Lines(view.events.end() - 2, view.events.end()),
              (Lines{"voortgang 2 verstuurd, 1 mislukt", "trek aan"}));
}

TEST_F(SendingRunTest, AnUnreachableServerCostsTwoMessagesAndAFailedEntryPerParticipant) {
    run(test::closedPort());
    Lines expectedMessages;
    Lines expectedLog;
    for (const DEELNEMER& d : state.deelnemerLijst) {
        expectedMessages.push_back("Fout bij verbinden met 127.0.0.1");
        expectedMessages.push_back("Fout bij verzenden bericht naar " + d.email);
        expectedLog.push_back("FOUT: Verzenden naar " + d.naam + " <" + d.email + ">");
    }
    EXPECT_EQ(messages.texts(), expectedMessages);
    EXPECT_EQ(log(), expectedLog);
    EXPECT_EQ(mislukt, (std::vector<std::size_t>{0, 1, 2}));
}

TEST_F(SendingRunTest, AMissingTemplateEndsTheRunBeforeAnyConnection) {
    std::filesystem::remove(state.files.templateFile());
    test::SmtpTestServer server;
    try {
        run(server.port());
        FAIL() << "the run went on";
    } catch (const Exception& error) {
        EXPECT_STREQ(error.what(), "Kan invoerbestand niet lezen");
    }
    EXPECT_EQ(server.connectionCount(), 0u);
    EXPECT_TRUE(log().empty());
    EXPECT_EQ(view.events,
              (Lines{"stuur uit", "reset", "voortgang 1 van 3", "rij Jan",
                     "status Bezig met het bouwen van het bericht voor Jan", "voortgang "}));
    EXPECT_EQ(messages.texts(),
              Lines{"Kan bestand " + state.files.templateFile() + " niet openen voor lezen"});
}

TEST_F(SendingRunTest, TheDiagnosticModeOnlyLogsTheDrawnPairs) {
    state.settings.debugLogging = true;
    test::SmtpTestServer server;
    run(server.port());
    EXPECT_EQ(log(), (Lines{"Jan trekt Piet", "Piet trekt Zoë", "Zoë trekt Jan"}));
    EXPECT_EQ(view.events, (Lines{"stuur uit", "trek aan"}));
    EXPECT_EQ(server.connectionCount(), 0u);
}

} // namespace
} // namespace briefels
