/*
 * Tests stuurMislukteBriefelsOpnieuw, which sends the lots a run left undelivered once more, each
 * to a newly typed address that is matched by order to the list of failed lots. The fixture sets
 * up a three-person ring and a one-line template, and points the settings at a test SMTP server
 * that refuses Piet's address. Tests either run stuurBriefels first to get real failed lots, or
 * build them with failedAt. The checks cover which positions stay in the list, what reaches the
 * server, the log lines, the view events and whether a corrected address is written to the
 * settings file.
 */
#include "app_state.h"
#include "log_entries.h"
#include "mailing/lot_resend.h"
#include "mailing/sending_run.h"
#include "message_recorder.h"
#include "recording_view.h"
#include "ring_draw.h"
#include "smtp_test_server.h"
#include "temp_dir.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

namespace briefels {
namespace {

using Lines = std::vector<std::string>;
using Positions = std::vector<std::size_t>;

// Jan drew Piet, Piet drew Zoë, Zoë drew Jan; the server refuses Piet's address.
class LotResendTest : public ::testing::Test {
protected:
    // Runs once for the whole suite, before any fixture is built.
    static void SetUpTestSuite() { test::useSmtpLibrary(); }

    void SetUp() override {
        state.deelnemerLijst = test::janPietZoeInARing();
        state.settings.smtpAntwoordadres = "sint@example.org";
        test::writeFile(state.files.templateFile(), "Beste {naam}, jij trekt {briefel}.");
        // Configures the settings for this test server, so that both the run and the resend talk
        // to it.
        server.configure(state.settings);
    }

    // Lots that failed at these positions, as a run leaves them.
    static std::vector<UndeliveredLot> failedAt(const Positions& positions) {
        std::vector<UndeliveredLot> lots;
        for (const std::size_t position : positions) {
            // Each built lot is in the failed state with a reply text, which is the state the
            // resend is expected to try again.
            lots.push_back({position, {MessageResult::State::failed, {}, "eerder mislukt"}});
        }
        return lots;
    }

    static Positions positionsOf(const std::vector<UndeliveredLot>& lots) {
        Positions positions;
        for (const UndeliveredLot& lot : lots) {
            positions.push_back(lot.position);
        }
        return positions;
    }

    // Static, so the server member can be built with it in the fixture's initializer.
    static test::SmtpServerOptions refusingPiet() {
        test::SmtpServerOptions options;
        options.rejectRecipient = "piet@example.org";
        return options;
    }

    Lines log() const { return test::logEntries(state.files.logFile()); }

    // dir must come before state, which takes its files from it.
    test::TempDir dir;
    AppState state{AppFiles(dir.file("briefels"))};
    MailMessage bericht;
    test::RecordingView view;
    test::MessageRecorder messages;
    test::SmtpTestServer server{refusingPiet()};
};

TEST_F(LotResendTest, ACorrectedAddressGetsTheSameLotAndEveryoneHoldsExactlyOne) {
    std::vector<UndeliveredLot> mislukt;
    stuurBriefels(state, bericht, view, mislukt);
    // The full run fails only Piet, at position 1, and that list is what the resend takes.
    ASSERT_EQ(positionsOf(mislukt), Positions{1});
    // A copy of the draw, to check later that the resend leaves it untouched.
    const DeelnemerLijst drawn = state.deelnemerLijst;

    // Cleared so that only the resend's view events are compared below.
    view.events.clear();
    // The typed address has spaces around it; the log and the stored email show it trimmed.
    stuurMislukteBriefelsOpnieuw(state, mislukt, {" piet@example.net "}, bericht, view);

    EXPECT_TRUE(mislukt.empty());
    // Two lots from the run plus one from the resend.
    EXPECT_EQ(state.briefelsVerstuurd, 3u);
    // The resend appends to the run's log, so the refusal stays on record above the success.
    EXPECT_EQ(log(), (Lines{"GOED: Verzenden naar Jan <jan@example.org>",
                            "FOUT: Verzenden naar Piet <piet@example.org> - 550 5.1.1 Onbekende "
                            "ontvanger",
                            "GOED: Verzenden naar Zoë <zoe@example.org>",
                            "GOED: Verzenden naar Piet <piet@example.net>"}));
    // One lot is resent, so the progress counts "1 van 1", and then it is cleared with an empty
    // text.
    EXPECT_EQ(view.events, (Lines{"voortgang 1 van 1", "voortgang "}));

    // One lot per participant, at his or her address now, none his or her own.
    const auto& received = server.waitForMessages(3);
    ASSERT_EQ(received.size(), 3u);
    std::map<std::string, Lines> bodies;
    for (const test::ReceivedMessage& message : received) {
        ASSERT_EQ(message.rcptTos.size(), 1u);
        // emplace fails on a second message to the same address, so each address gets exactly one
        // message.
        EXPECT_TRUE(bodies.emplace(message.rcptTos[0], message.bodyLines).second);
    }
    for (std::size_t i = 0; i < 3; ++i) {
        const DEELNEMER& d = state.deelnemerLijst[i];
        SCOPED_TRACE(d.naam);
        EXPECT_EQ(d.getrokkenNaam, drawn[i].getrokkenNaam); // the draw is untouched
        EXPECT_NE(d.getrokkenNaam, d.naam);
        EXPECT_EQ(bodies[d.email],
                  Lines{"Beste " + d.naam + ", jij trekt " + d.getrokkenNaam + "."});
    }
    // The third message is the resend; it keeps Piet's name and uses the new address.
    EXPECT_EQ(received[2].to, (std::vector<test::ReceivedMailbox>{{"Piet", "piet@example.net"}}));

    // The corrected address is stored at Piet's position.
    EXPECT_EQ(state.deelnemerLijst[1].email, "piet@example.net");
    // The settings file holds the address under the key numbered by Piet's position, 1.
    EXPECT_NE(test::readFile(state.files.settingsFile()).find("Email1=piet@example.net"),
              std::string::npos);
}

TEST_F(LotResendTest, AnAddressThatFailsAgainOrIsEmptyStaysFailed) {
    struct Case {
        const char* adres;
        std::size_t tries; // messages the server is asked to take
        Lines logged;
    };
    const Case cases[] = {
        {"piet@example.org",
         1,
         {"FOUT: Verzenden naar Piet <piet@example.org> - 550 5.1.1 Onbekende ontvanger"}},
        {" \t ", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adres);
        // The log and the messages are reset, so each case's checks see only its own attempt.
        std::filesystem::remove(state.files.logFile());
        messages.clear();
        // The difference in connections counts the sessions this case opened: 1 for a repeat of
        // the refused address, 0 for a blank one.
        const std::size_t connectionsBefore = server.connectionCount();
        std::vector<UndeliveredLot> mislukt = failedAt({1});
        stuurMislukteBriefelsOpnieuw(state, mislukt, {c.adres}, bericht, view);
        EXPECT_EQ(positionsOf(mislukt), Positions{1});
        EXPECT_EQ(log(), c.logged);
        EXPECT_EQ(server.connectionCount() - connectionsBefore, c.tries);
        EXPECT_EQ(state.deelnemerLijst[1].email, "piet@example.org");
        // The address is unchanged in both cases, so the settings file is never written.
        EXPECT_FALSE(std::filesystem::exists(state.files.settingsFile())); // nothing to store
    }
}

TEST_F(LotResendTest, OnlyTheFailedPositionsAreSentAgainInListOrder) {
    std::vector<UndeliveredLot> mislukt = failedAt({0, 2});
    // The first typed address goes with the lot at position 0 and the second with the one at
    // position 2, and the messages go out in that order.
    stuurMislukteBriefelsOpnieuw(state, mislukt, {"jan@example.org", "zoe@example.net"}, bericht,
                                 view);
    EXPECT_TRUE(mislukt.empty());
    const auto& received = server.waitForMessages(2);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].bodyLines, Lines{"Beste Jan, jij trekt Piet."});
    EXPECT_EQ(received[1].bodyLines, Lines{"Beste Zoë, jij trekt Jan."});
    EXPECT_EQ(received[1].rcptTos, Lines{"zoe@example.net"});
    EXPECT_EQ(state.deelnemerLijst[0].email, "jan@example.org");
    // Jan's address is typed the same and stays; Zoë's new address is stored at position 2.
    EXPECT_EQ(state.deelnemerLijst[2].email, "zoe@example.net");
}

// A lot that went out but is not on record would arrive twice if sent again.
TEST_F(LotResendTest, ALotSentButNotLoggedIsNeverSentAgain) {
    std::vector<UndeliveredLot> mislukt = failedAt({0, 1});
    // Only the first lot is marked as sent but not logged; the second stays a plain failure.
    mislukt[0].result.state = MessageResult::State::sentNotLogged;

    stuurMislukteBriefelsOpnieuw(state, mislukt, {"jan@example.org", "piet@example.net"}, bericht,
                                 view);

    // The lot that was sent but not logged stays in the list, is not offered again and keeps its
    // description. Its typed address is ignored, while the second address still goes with Piet's
    // lot.
    EXPECT_EQ(positionsOf(mislukt), Positions{0});
    EXPECT_EQ(mislukt[0].description(), "verstuurd, maar niet gelogd");
    EXPECT_FALSE(mislukt[0].offered());
    const auto& received = server.waitForMessages(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].rcptTos, Lines{"piet@example.net"});
    // Only Piet's send reaches the log, and nothing is logged for Jan.
    EXPECT_EQ(log(), Lines{"GOED: Verzenden naar Piet <piet@example.net>"});
}

} // namespace
} // namespace briefels
