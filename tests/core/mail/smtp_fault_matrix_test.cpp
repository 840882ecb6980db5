#include "letter_to_jan.h"
#include "mail/smtp_outcome.h"
#include "mail/smtp_transport.h"
#include "smtp_test_server.h"
#include "stalled_port.h"
#include "under_wine.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <ostream>

#include <gtest/gtest.h>

namespace briefels {
namespace {

using Texts = std::vector<std::string>;
using Options = test::SmtpServerOptions;

const std::string password = "geheim-Wachtwoord-42";

enum class Outcome { GOED, FOUT };
constexpr Outcome GOED = Outcome::GOED;
constexpr Outcome FOUT = Outcome::FOUT;
const int programReplyLimit = int(SmtpLimits().reply.count());

// One way a server or the network can behave, and how the session must end.
struct Row {
    const char* name;
    void (*server)(Options&) = nullptr; // none: refused, or stalled when so marked
    Outcome outcome;
    SmtpFailure failure = SmtpFailure::none;
    bool mayHaveBeenTaken = false;
    double ceiling; // seconds; generous: only a hang or a wait too many passes it
    // Ample for a busy machine, and shorter than the program's 10 s where a
    // row waits on silence.
    int replyLimit = 3;
    int sessionLimit = int(SmtpLimits().session.count());
    bool logIn = false;
    bool trustServer = true;
    bool stalled = false;     // the TCP handshake never completes
    bool utf8Address = false; // the recipient's local part is not ASCII
    bool kept = false;        // the server keeps a message whose outcome is unclear
    const char* recipient = nullptr; // instead of jan@example.org
};

void logInServer(Options& o) {
    o.tls = Options::Tls::StartTls;
    o.auth = true;
    o.user = "sint";
    o.password = password;
}

// The real limits where the row is about them (a greeting after 6 s, a log-in
// answered after 5.5 s, a TCP handshake that never completes); shorter ones
// elsewhere, to keep the suite fast.
const Row rows[] = {
    {.name = "Refused", .outcome = FOUT, .failure = SmtpFailure::unreachable, .ceiling = 5},
    {.name = "TcpHandshakeNeverCompletes",
     .outcome = FOUT,
     .failure = SmtpFailure::connectTimeout,
     .ceiling = 9,
     .stalled = true},
    {.name = "AcceptedButNoGreeting",
     .server = [](Options& o) { o.silentAt = Options::Silence::Greeting; },
     .outcome = FOUT,
     .failure = SmtpFailure::noAnswer,
     .ceiling = 6},
    {.name = "Greeting421",
     .server = [](Options& o) { o.fault = "greeting-421"; },
     .outcome = FOUT,
     .failure = SmtpFailure::serverRefused,
     .ceiling = 5},
    {.name = "Greeting554",
     .server = [](Options& o) { o.rejectGreeting = true; },
     .outcome = FOUT,
     .failure = SmtpFailure::serverRefused,
     .ceiling = 5},
    {.name = "GreetingAfter6s",
     .server = [](Options& o) { o.greetingDelaySeconds = 6; },
     .outcome = GOED,
     .ceiling = 20,
     .replyLimit = programReplyLimit},
    {.name = "Ehlo550",
     .server = [](Options& o) { o.fault = "ehlo-550"; },
     .outcome = FOUT,
     .failure = SmtpFailure::serverRefused,
     .ceiling = 5},
    {.name = "StartTls454",
     .server =
         [](Options& o) {
             o.tls = Options::Tls::StartTls;
             o.fault = "starttls-454";
         },
     .outcome = FOUT,
     .failure = SmtpFailure::tlsRefused,
     .ceiling = 5},
    {.name = "TlsHandshakeStall",
     .server =
         [](Options& o) {
             o.tls = Options::Tls::StartTls;
             o.fault = "tls-stall";
         },
     .outcome = FOUT,
     .failure = SmtpFailure::noAnswer,
     .ceiling = 6,
     .replyLimit = 2},
    {.name = "UntrustedCertificate",
     .server = [](Options& o) { o.tls = Options::Tls::StartTls; },
     .outcome = FOUT,
     .failure = SmtpFailure::certificate,
     .ceiling = 5,
     .trustServer = false},
    {.name = "ExpiredCertificate",
     .server =
         [](Options& o) {
             o.tls = Options::Tls::StartTls;
             o.certificate = Options::Certificate::Expired;
         },
     .outcome = FOUT,
     .failure = SmtpFailure::certificate,
     .ceiling = 5},
    {.name = "WrongHostCertificate",
     .server =
         [](Options& o) {
             o.tls = Options::Tls::StartTls;
             o.certificate = Options::Certificate::WrongHost;
         },
     .outcome = FOUT,
     .failure = SmtpFailure::certificate,
     .ceiling = 5},
    {.name = "Auth535",
     .server =
         [](Options& o) {
             logInServer(o);
             o.password = "een ander wachtwoord";
         },
     .outcome = FOUT,
     .failure = SmtpFailure::logInRefused,
     .ceiling = 5,
     .logIn = true},
    {.name = "AuthAnsweredAfter5500ms",
     .server =
         [](Options& o) {
             logInServer(o);
             o.authDelaySeconds = 5.5;
         },
     .outcome = GOED,
     .ceiling = 20,
     .replyLimit = programReplyLimit,
     .logIn = true},
    {.name = "Mail451",
     .server = [](Options& o) { o.fault = "mail-451"; },
     .outcome = FOUT,
     .failure = SmtpFailure::senderRefused,
     .ceiling = 5},
    {.name = "Mail550",
     .server = [](Options& o) { o.fault = "mail-550"; },
     .outcome = FOUT,
     .failure = SmtpFailure::senderRefused,
     .ceiling = 5},
    {.name = "Rcpt450",
     .server = [](Options& o) { o.fault = "rcpt-450"; },
     .outcome = FOUT,
     .failure = SmtpFailure::recipientRefused,
     .ceiling = 5},
    {.name = "Rcpt550",
     .server = [](Options& o) { o.fault = "rcpt-550"; },
     .outcome = FOUT,
     .failure = SmtpFailure::recipientRefused,
     .ceiling = 5},
    {.name = "Data451Without354",
     .server = [](Options& o) { o.fault = "data-451"; },
     .outcome = FOUT,
     .failure = SmtpFailure::messageRefused,
     .ceiling = 5},
    {.name = "Data554Without354",
     .server = [](Options& o) { o.fault = "data-554"; },
     .outcome = FOUT,
     .failure = SmtpFailure::messageRefused,
     .ceiling = 5},
    // The answer to the message is waited for as long as the session lasts
    // (5 s here); a wait for the answer to QUIT on top would pass the ceiling.
    {.name = "SilentAfterTheDot",
     .server = [](Options& o) { o.silentAt = Options::Silence::Data; },
     .outcome = FOUT,
     .failure = SmtpFailure::noAnswer,
     .mayHaveBeenTaken = true,
     .ceiling = 7,
     .sessionLimit = 5},
    // A server that scans the message first, with the program's own limits.
    {.name = "MessageTakenAfter12s",
     .server = [](Options& o) { o.messageReplyDelaySeconds = 12; },
     .outcome = GOED,
     .ceiling = 20,
     .replyLimit = programReplyLimit},
    {.name = "Dot451",
     .server = [](Options& o) { o.fault = "dot-451"; },
     .outcome = FOUT,
     .failure = SmtpFailure::messageRefused,
     .ceiling = 5},
    {.name = "Dot554",
     .server = [](Options& o) { o.fault = "dot-554"; },
     .outcome = FOUT,
     .failure = SmtpFailure::messageRefused,
     .ceiling = 5},
    {.name = "DropMidData",
     .server = [](Options& o) { o.fault = "drop-data"; },
     .outcome = FOUT,
     .failure = SmtpFailure::connectionLost,
     .mayHaveBeenTaken = true,
     .ceiling = 5},
    {.name = "GreetingDrippedByteBySecond",
     .server = [](Options& o) { o.fault = "drip-greeting"; },
     .outcome = FOUT,
     .failure = SmtpFailure::noAnswer,
     .ceiling = 8,
     .replyLimit = 2},
    // A long reply line after the message is cut short; the "250" counts.
    {.name = "ReplyLineOf100KB",
     .server = [](Options& o) { o.fault = "long-reply-100k"; },
     .outcome = GOED,
     .ceiling = 10},
    {.name = "OneMegabyteReplyLine",
     .server = [](Options& o) { o.fault = "long-reply-1024k"; },
     .outcome = GOED,
     .ceiling = 10},
    {.name = "OneMegabyteReplyLineOverTls",
     .server =
         [](Options& o) {
             logInServer(o);
             o.fault = "long-reply-1024k";
         },
     .outcome = GOED,
     .ceiling = 10,
     .logIn = true},
    // Every reply 0.3 s late, then silence after the message: the
    // session's own limit (4 s here, 30 s in the program) ends it.
    {.name = "SlowRepliesThenSilence",
     .server =
         [](Options& o) {
             o.replyDelaySeconds = 0.3;
             o.silentAt = Options::Silence::Data;
         },
     .outcome = FOUT,
     .failure = SmtpFailure::noAnswer,
     .mayHaveBeenTaken = true,
     .ceiling = 6,
     .replyLimit = 5,
     .sessionLimit = 4},
    // The same with the program's own limits: every reply 9 s late, within
    // the 10 s reply limit, until the 30 s of the session are up.
    {.name = "RepliesNineSecondsLateUntilThirtySeconds",
     .server = [](Options& o) { o.replyDelaySeconds = 9; },
     .outcome = FOUT,
     .failure = SmtpFailure::noAnswer,
     .ceiling = 34,
     .replyLimit = programReplyLimit},
    // Replies against the book: none may count as the message taken.
    {.name = "MixedCodesAfterTheDot",
     .server = [](Options& o) { o.fault = "dot-mixed"; },
     .outcome = FOUT,
     .failure = SmtpFailure::unclearReply,
     .mayHaveBeenTaken = true,
     .ceiling = 5},
    {.name = "MixedCodesAfterRcpt",
     .server = [](Options& o) { o.fault = "rcpt-mixed"; },
     .outcome = FOUT,
     .failure = SmtpFailure::unclearReply,
     .ceiling = 5},
    {.name = "EarlyReplyAfter354",
     .server = [](Options& o) { o.fault = "early-250"; },
     .outcome = FOUT,
     .failure = SmtpFailure::unclearReply,
     .mayHaveBeenTaken = true,
     .ceiling = 5},
    {.name = "RcptAnsweredWith250And354",
     .server = [](Options& o) { o.fault = "rcpt-354"; },
     .outcome = FOUT,
     .failure = SmtpFailure::unclearReply,
     .ceiling = 5},
    {.name = "Utf8AddressWithoutSmtpUtf8",
     .server = [](Options& o) { o.smtpUtf8 = false; },
     .outcome = FOUT,
     .failure = SmtpFailure::noSmtpUtf8,
     .ceiling = 5,
     .utf8Address = true},
    {.name = "Utf8AddressWithSmtpUtf8",
     .server = [](Options&) {},
     .outcome = GOED,
     .ceiling = 5,
     .utf8Address = true},
    {.name = "SilentAtQuit",
     .server = [](Options& o) { o.silentAt = Options::Silence::Quit; },
     .outcome = GOED,
     .ceiling = 6},
    // Replies out of step with the commands, whenever they come: the answer
    // to the message is worth nothing then. The loops below try the moments.
    // An address that is no mailbox is refused before any connection.
    {.name = "RecipientWithAName",
     .server = [](Options&) {},
     .outcome = FOUT,
     .failure = SmtpFailure::invalidAddress,
     .ceiling = 5,
     .recipient = "Jan <evil@attacker.example>"},
    {.name = "TwoRecipientsInOne",
     .server = [](Options&) {},
     .outcome = FOUT,
     .failure = SmtpFailure::invalidAddress,
     .ceiling = 5,
     .recipient = "jan@example.org, evil@attacker.example"},
    {.name = "UnaskedReplyDuringTheMessage",
     .server = [](Options& o) { o.fault = "unasked-after-64"; },
     .outcome = FOUT,
     .failure = SmtpFailure::unclearReply,
     .mayHaveBeenTaken = true,
     .ceiling = 5},
    {.name = "UnaskedReplyAfterTheMessage",
     .server = [](Options& o) { o.fault = "unasked-end"; },
     .outcome = FOUT,
     .failure = SmtpFailure::unclearReply,
     .mayHaveBeenTaken = true,
     .ceiling = 5},
    {.name = "RefusedHalfASecondAfterTaken",
     .server = [](Options& o) { o.fault = "late-0.5"; },
     .outcome = FOUT,
     .failure = SmtpFailure::unclearReply,
     .mayHaveBeenTaken = true,
     .ceiling = 5,
     .kept = true},
    {.name = "QuitAnswered250",
     .server = [](Options& o) { o.fault = "quit-250"; },
     .outcome = FOUT,
     .failure = SmtpFailure::unclearReply,
     .mayHaveBeenTaken = true,
     .ceiling = 5,
     .kept = true},
    {.name = "QuitAnswered554",
     .server = [](Options& o) { o.fault = "quit-554"; },
     .outcome = FOUT,
     .failure = SmtpFailure::unclearReply,
     .mayHaveBeenTaken = true,
     .ceiling = 5,
     .kept = true},
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

std::ostream& operator<<(std::ostream& out, Outcome outcome) {
    return out << (outcome == Outcome::GOED ? "GOED" : "FOUT");
}

class SmtpFaultMatrixTest : public ::testing::TestWithParam<Row> {
protected:
    static void SetUpTestSuite() { test::useSmtpLibrary(); }
};

TEST_P(SmtpFaultMatrixTest, EndsAsItShouldWithinItsCeiling) {
    const Row& row = GetParam();
    if (!row.trustServer && test::underWine()) {
        GTEST_SKIP() << "wine's Schannel trusts a certificate no authority signed; Windows does not";
    }
    std::optional<test::SmtpTestServer> server;
    std::optional<test::StalledPort> stalled;
    SmtpConfig config;
    if (row.server != nullptr) {
        Options options;
        row.server(options);
        server.emplace(options);
        config = server->config();
    }
    if (!row.trustServer) {
        config.limits.trustFile.clear();
    }
    config.limits.reply = std::chrono::seconds(row.replyLimit);
    config.limits.session = std::chrono::seconds(row.sessionLimit);
    if (!server) {
        config.host = "127.0.0.1"; // the test server's own names it, for TLS too
    }
    if (row.stalled) {
        stalled.emplace();
    }
    config.port = server ? server->port() : stalled ? stalled->port() : test::closedPort();
    if (row.logIn) {
        config.logIn = SmtpLogIn::Password;
        config.credentials = {"sint", WipedText(password)};
    }
    MailMessage letter = test::letterToJan();
    const std::string recipient = row.recipient != nullptr ? row.recipient
                                  : row.utf8Address        ? "zoë@example.org"
                                                           : "jan@example.org";
    letter.Recipients.Clear();
    letter.Recipients.Add().Address = recipient;

    const auto start = std::chrono::steady_clock::now();
    const SmtpOutcome outcome = sendMail(config, letter);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const char* shown = outcome.sent() ? "GOED" : "FOUT";
    RecordProperty("outcome", shown);
    RecordProperty("seconds", testing::PrintToString(seconds));
    std::printf("fault matrix | %s | %s | %.2f s | %s | %s\n", row.name, shown, seconds,
                logReason(outcome).c_str(), outcome.mayHaveBeenTaken ? "may have been taken" : "");
    EXPECT_EQ(outcome.sent() ? GOED : FOUT, row.outcome) << failureDetails(outcome);
    EXPECT_EQ(int(outcome.failure), int(row.failure)) << failureDetails(outcome);
    EXPECT_EQ(outcome.mayHaveBeenTaken, row.mayHaveBeenTaken);
    EXPECT_LT(seconds, row.ceiling);
    if (server && row.outcome == Outcome::GOED) {
        EXPECT_EQ(server->waitForMessages(1).front().rcptTos, Texts{recipient});
    }
    // Refused before the message could be handed over: it must not have arrived.
    if (server && (outcome.connectionFailed() || row.failure == SmtpFailure::noSmtpUtf8 ||
                   (row.failure == SmtpFailure::unclearReply && !row.kept))) {
        EXPECT_TRUE(server->messages().empty()) << "taken, but counted as failed";
    }
    if (server && row.kept) {
        EXPECT_EQ(server->waitForMessages(1).size(), 1u);
    }
    if (server && row.failure == SmtpFailure::invalidAddress) {
        EXPECT_EQ(server->connectionCount(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, SmtpFaultMatrixTest, ::testing::ValuesIn(rows),
                         [](const testing::TestParamInfo<Row>& row) {
                             return std::string(row.param.name);
                         });

// Sessions against one misbehaviour at several moments; none may end GOED.
class SmtpFaultLoopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::useSmtpLibrary(); }

    struct Loop {
        int sessions = 0;
        int fout = 0;
        double seconds = 0; // in the sessions themselves
        std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    };

    // Each session against a server of its own fault; every one must end
    // unclear, the message perhaps taken all the same.
    static void runSession(const std::string& fault, const MailMessage& letter, Loop& loop) {
        Options options;
        options.fault = fault;
        const test::SmtpTestServer server(options);
        SmtpConfig config = server.config();
        config.limits.reply = std::chrono::seconds(3);
        const auto start = std::chrono::steady_clock::now();
        const SmtpOutcome outcome = sendMail(config, letter);
        loop.seconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++loop.sessions;
        loop.fout += outcome.sent() ? 0 : 1;
        EXPECT_EQ(int(outcome.failure), int(SmtpFailure::unclearReply))
            << fault << ": " << failureDetails(outcome);
        EXPECT_TRUE(outcome.mayHaveBeenTaken) << fault;
    }

    static void report(const char* name, const Loop& loop) {
        const double all =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - loop.start).count();
        std::printf("fault loop | %s | %d sessions | %d FOUT | %.2f s in sessions, %.2f s with "
                    "the servers' start\n",
                    name, loop.sessions, loop.fout, loop.seconds, all);
        RecordProperty(name,
                       std::to_string(loop.fout) + " FOUT of " + std::to_string(loop.sessions));
        EXPECT_EQ(loop.fout, loop.sessions);
    }
};

// DATA answered "354", an unasked "250" before, during or after the message,
// then "554" to it: the "250" must never count as the message's answer. The
// long letter is still going out when the "250" comes.
TEST_F(SmtpFaultLoopTest, AnUnaskedReplyAroundTheMessageNeverCountsAsItsAnswer) {
    MailMessage longLetter = test::letterToJan();
    longLetter.Body.assign(256, std::string(1000, 'x'));
    Loop loop;
    for (const char* moment : {"before", "after-1", "after-64", "after-256", "end"}) {
        for (const MailMessage& letter : {test::letterToJan(), longLetter}) {
            for (int repeat = 0; repeat < 2; ++repeat) {
                runSession(std::string("unasked-") + moment, letter, loop);
            }
        }
    }
    EXPECT_GE(loop.sessions, 20);
    report("unasked 250 around the message, then 554", loop);
}

// The message answered "250", then "554" 0, 0.1 or 0.5 s later, before the
// server reads QUIT: it lands where the goodbye's "221" belongs.
TEST_F(SmtpFaultLoopTest, ARefusalAfterTheMessageWasTakenMakesItUnclear) {
    Loop loop;
    for (const char* delay : {"0", "0.1", "0.5"}) {
        for (int repeat = 0; repeat < 7; ++repeat) {
            runSession(std::string("late-") + delay, test::letterToJan(), loop);
        }
    }
    EXPECT_GE(loop.sessions, 20);
    report("250 to the message, 554 0 / 0.1 / 0.5 s later", loop);
}

} // namespace
} // namespace briefels
