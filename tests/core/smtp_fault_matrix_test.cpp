/*
 * Runs one mail send for each row of a table of server and network faults, checking the outcome,
 * the message boxes the user sees, and that the send ends under a time ceiling. A row either
 * configures an SmtpTestServer through its options function, or uses a port that refuses or never
 * completes the TCP handshake. The test then builds client options and an SmtpClient, sends one
 * letter in an SMTPMSG session, and measures how long it took. Rows are instantiated as named
 * parameterised tests, and each run prints a summary line for the matrix.
 */
#include "exception.h"
#include "message_recorder.h"
#include "smtp_session.h"
#include "smtp_test_server.h"
#include "stalled_port.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <ostream>

#include <gtest/gtest.h>

namespace briefels {
namespace {

using Texts = std::vector<std::string>;
using Options = test::SmtpServerOptions;

// Box texts for a failed connection and for a letter that was not sent; rows that fail while
// connecting expect both, in that order.
const std::string connectFailed = "Fout bij verbinden met 127.0.0.1";
const std::string sendFailed = "Fout bij verzenden bericht naar jan@example.org";
// Shared by logInServer and the client, so log-in succeeds unless a row changes the server's copy.
const std::string password = "geheim-Wachtwoord-42";

// GOED for a letter that was sent, FOUT for a send that threw an Exception.
enum class Outcome { GOED, FOUT };

// One way a server or the network can behave, and what the user must see.
struct Row {
    const char* name;
    void (*server)(Options&); // nullptr: refused, or stalled when so marked
    Outcome outcome;
    // Compared, in order, with the texts MessageRecorder captured.
    Texts boxes;
    double ceilingSeconds; // generous: only a hang or a wait too many passes it
    // Reply limit in seconds for the client; rows about slow replies raise it.
    int responseTimeoutSeconds = 1;
    int sessionTimeoutSeconds = 30;
    bool logIn = false;
    // false clears the client's trust file, so the test server's certificate is not trusted.
    bool trustServer = true;
    bool stalled = false; // the TCP handshake never completes
};

// A STARTTLS server that demands log-in as sint with the shared password.
void logInServer(Options& o) {
    o.tls = Options::Tls::StartTls;
    o.auth = true;
    o.user = "sint";
    o.password = password;
}

// The real limits where the row is about them (a greeting after 6 s, a log-in
// answered after 5.5 s); shorter ones elsewhere, to keep the suite fast.
const Row rows[] = {
    {"Refused", nullptr, Outcome::FOUT, {connectFailed, sendFailed}, 5},
    {"TcpHandshakeNeverCompletes",
     nullptr,
     Outcome::FOUT,
     {"Timeout bij verbinden met 127.0.0.1", sendFailed},
     9,
     1,
     30,
     false,
     true,
     true},
    {"AcceptedButNoGreeting",
     [](Options& o) { o.silentAt = Options::Silence::Greeting; },
     Outcome::FOUT,
     {connectFailed, sendFailed},
     5},
    {"Greeting421",
     [](Options& o) { o.fault = "greeting-421"; },
     Outcome::FOUT,
     {connectFailed, sendFailed},
     5},
    {"Greeting554",
     [](Options& o) { o.rejectGreeting = true; },
     Outcome::FOUT,
     {connectFailed, sendFailed},
     5},
    {"GreetingAfter6s", [](Options& o) { o.greetingDelaySeconds = 6; }, Outcome::GOED, {}, 20, 10},
    {"Ehlo550",
     [](Options& o) { o.fault = "ehlo-550"; },
     Outcome::FOUT,
     {connectFailed, sendFailed},
     5},
    {"StartTls454",
     [](Options& o) {
         o.tls = Options::Tls::StartTls;
         o.fault = "starttls-454";
     },
     Outcome::FOUT,
     {connectFailed, sendFailed},
     5},
    {"TlsHandshakeStall",
     [](Options& o) {
         o.tls = Options::Tls::StartTls;
         // The row raises the reply limit to 2 s, yet the stalled handshake must still fail under
         // the 5 s ceiling.
         o.fault = "tls-stall";
     },
     Outcome::FOUT,
     {connectFailed, sendFailed},
     5,
     2},
    {"UntrustedCertificate",
     [](Options& o) { o.tls = Options::Tls::StartTls; },
     Outcome::FOUT,
     {connectFailed, sendFailed},
     5,
     1,
     30,
     false,
     false},
    {"ExpiredCertificate",
     [](Options& o) {
         o.tls = Options::Tls::StartTls;
         o.certificate = Options::Certificate::Expired;
     },
     Outcome::FOUT,
     {connectFailed, sendFailed},
     5},
    {"WrongHostCertificate",
     [](Options& o) {
         o.tls = Options::Tls::StartTls;
         o.certificate = Options::Certificate::WrongHost;
     },
     Outcome::FOUT,
     {connectFailed, sendFailed},
     5},
    {"Auth535",
     [](Options& o) {
         logInServer(o);
         // The server expects another password, so only the send box appears and the connect one
         // does not.
         o.password = "een ander wachtwoord";
     },
     Outcome::FOUT,
     {sendFailed},
     5,
     1,
     30,
     true},
    {"AuthAnsweredAfter5500ms",
     [](Options& o) {
         logInServer(o);
         // 5.5 s is past the 1 s default reply limit, so the row raises that limit to 10 s and
         // must succeed.
         o.authDelaySeconds = 5.5;
     },
     Outcome::GOED,
     {},
     20,
     10,
     30,
     true},
    {"Mail451", [](Options& o) { o.fault = "mail-451"; }, Outcome::FOUT, {sendFailed}, 5},
    {"Mail550", [](Options& o) { o.fault = "mail-550"; }, Outcome::FOUT, {sendFailed}, 5},
    {"Rcpt450", [](Options& o) { o.fault = "rcpt-450"; }, Outcome::FOUT, {sendFailed}, 5},
    {"Rcpt550", [](Options& o) { o.fault = "rcpt-550"; }, Outcome::FOUT, {sendFailed}, 5},
    {"Data451Without354", [](Options& o) { o.fault = "data-451"; }, Outcome::FOUT, {sendFailed}, 5},
    {"Data554Without354", [](Options& o) { o.fault = "data-554"; }, Outcome::FOUT, {sendFailed}, 5},
    // A reply limit of 4 s: waiting for QUIT as well would take 8 s.
    {"SilentAfterTheDot",
     [](Options& o) { o.silentAt = Options::Silence::Data; },
     Outcome::FOUT,
     {sendFailed},
     7,
     4},
    {"Dot451", [](Options& o) { o.fault = "dot-451"; }, Outcome::FOUT, {sendFailed}, 5},
    {"Dot554", [](Options& o) { o.fault = "dot-554"; }, Outcome::FOUT, {sendFailed}, 5},
    {"DropMidData", [](Options& o) { o.fault = "drop-data"; }, Outcome::FOUT, {sendFailed}, 5},
    {"GreetingDrippedByteBySecond",
     [](Options& o) { o.fault = "drip-greeting"; },
     Outcome::FOUT,
     {connectFailed, sendFailed},
     8,
     2},
    // A long reply line after the message is cut short; the "250" counts.
    {"ReplyLineOf100KB", [](Options& o) { o.fault = "long-reply-100k"; }, Outcome::GOED, {}, 10},
    // Past 300 KB of reply libcurl itself ends the transfer, before the
    // "250" is seen: the message counts as failed, never falsely as sent.
    {"OneMegabyteReplyLine",
     [](Options& o) { o.fault = "long-reply-1024k"; },
     Outcome::FOUT,
     {sendFailed},
     10},
    // Every reply line 0.3 s late, then silence after the message: the
    // session's own limit (4 s here, 30 s in the program) ends it, long
    // before the 5 s reply limit would.
    {"SlowRepliesThenSilence",
     [](Options& o) {
         o.replyDelaySeconds = 0.3;
         // By position this row has a ceiling of 6 s, a reply limit of 5 s and a session limit of
         // 4 s.
         o.silentAt = Options::Silence::Data;
     },
     Outcome::FOUT,
     {sendFailed},
     6,
     5,
     4},
    {"SilentAtQuit", [](Options& o) { o.silentAt = Options::Silence::Quit; }, Outcome::GOED, {}, 5},
};

// Lets googletest print a row as its name instead of the struct's raw bytes.
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

std::ostream& operator<<(std::ostream& out, Outcome outcome) {
    // Lets EXPECT_EQ on Outcome show GOED or FOUT in a failure message.
    return out << (outcome == Outcome::GOED ? "GOED" : "FOUT");
}

MailMessage letter() {
    MailMessage message;
    message.From.SetText("Sint <sint@example.org>");
    MailAddress& jan = message.Recipients.Add();
    jan.Address = "jan@example.org";
    jan.Name = "Jan";
    message.Subject = "Jouw briefel van Sint";
    message.Body = {"Beste Jan,", "", "Sint"};
    return message;
}

class SmtpFaultMatrixTest : public ::testing::TestWithParam<Row> {
protected:
    // Library setup runs once for the whole suite, before any row.
    static void SetUpTestSuite() { test::useSmtpLibrary(); }
};

TEST_P(SmtpFaultMatrixTest, EndsAsItShouldWithinItsCeiling) {
    const Row& row = GetParam();
    // Both stay empty unless the row needs them; a row with neither sends to test::closedPort.
    std::optional<test::SmtpTestServer> server;
    std::optional<test::StalledPort> stalled;
    SmtpClientOptions clientOptions;
    if (row.server != nullptr) {
        Options options;
        row.server(options);
        server.emplace(options);
        clientOptions = server->clientOptions();
    }
    if (!row.trustServer) {
        // Cleared after the server's options were copied, so only the trust file differs.
        clientOptions.trustFile.clear();
    }
    clientOptions.responseTimeoutSeconds = row.responseTimeoutSeconds;
    clientOptions.sessionTimeoutSeconds = row.sessionTimeoutSeconds;
    SmtpClient client(clientOptions);
    client.Host = "127.0.0.1";
    if (row.stalled) {
        stalled.emplace();
    }
    // Server first, then a stalled port, otherwise a closed port that refuses: Refused has
    // neither.
    client.Port = server ? server->port() : stalled ? stalled->port() : test::closedPort();
    client.MailAgent = mailAgent;
    if (row.logIn) {
        client.AuthenticationType = SmtpAuthentication::atLogin;
        client.Username = "sint";
        client.Password = password;
    }
    test::MessageRecorder boxes;

    // Timing covers building the session, sending and destroying it, so anything slow on close
    // counts toward the ceiling.
    const auto start = std::chrono::steady_clock::now();
    Outcome outcome = Outcome::GOED;
    std::string error;
    {
        SMTPMSG session(client, smtpConnectTimeoutMs);
        try {
            session.Send(letter());
        } catch (const Exception& e) {
            outcome = Outcome::FOUT;
            error = e.what();
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const char* shown = outcome == Outcome::GOED ? "GOED" : "FOUT";
    RecordProperty("outcome", shown);
    // Stored with the test's XML result, next to the outcome.
    RecordProperty("seconds", testing::PrintToString(seconds));
    std::printf("fault matrix | %s | %s | %s | %.2f s | %s\n", row.name, shown,
                testing::PrintToString(boxes.texts()).c_str(), seconds, error.c_str());
    EXPECT_EQ(outcome, row.outcome) << error;
    EXPECT_EQ(boxes.texts(), row.boxes);
    EXPECT_LT(seconds, row.ceilingSeconds);
    // A successful row must have delivered to jan alone.
    if (server && row.outcome == Outcome::GOED) {
        EXPECT_EQ(server->waitForMessages(1).front().rcptTos, Texts{"jan@example.org"});
    }
    // Two boxes means the connection itself failed; the server must then have received no message.
    if (server && row.boxes.size() == 2) {
        EXPECT_TRUE(server->messages().empty()) << "sent after a failed connect";
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, SmtpFaultMatrixTest, ::testing::ValuesIn(rows),
                         [](const testing::TestParamInfo<Row>& row) {
                             return std::string(row.param.name);
                         });

} // namespace
} // namespace briefels
