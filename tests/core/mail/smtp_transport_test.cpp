/*
 * Drives the SMTP sender end to end against a local test server. Each test shapes server Options,
 * takes a SmtpConfig from that server and calls sendMail with the standard test letter. It then
 * checks the returned SmtpOutcome together with what the server recorded: its event list and its
 * received messages. Of the helpers, serverThat applies one adjustment to default options,
 * loginServer makes a server that demands AUTH with the shared password, logIn switches a config
 * to password log-in, and failureOf turns an outcome into text that is empty on success. Checking
 * the server's side as well as the outcome pins down which commands were sent and which were held
 * back, such as no AUTH after a refused STARTTLS. The last two tests cover how settings become a
 * config and how WipedText zeroes secret buffers.
 */
#include "files/settings.h"
#include "letter_to_jan.h"
#include "mail/blocking_call.h"
#include "mail/smtp_configuration.h"
#include "mail/smtp_outcome.h"
#include "mail/smtp_transport.h"
#include "platform/sockets.h"
#include "smtp_test_server.h"
#include "stalled_port.h"
#include "under_wine.h"

#include <algorithm>
#include <thread>

#include <gtest/gtest.h>

namespace briefels {
namespace {

using Texts = std::vector<std::string>;
using Options = test::SmtpServerOptions;

// The server built by loginServer accepts this text, and the correct log-in uses it. The secrecy
// test searches every failure text for it, so it is distinctive enough that a hit there points at
// the secret itself.
const std::string password = "geheim-Wachtwoord-42";

// Compares whole entries, not substrings: "AUTH" does not match an event such as "LOGIN refused
// PLAIN".
bool contains(const Texts& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Takes a plain function pointer, so only lambdas without captures fit. Each server starts from
// default Options with just the one adjustment applied.
Options serverThat(void (*adjust)(Options&)) {
    Options options;
    adjust(options);
    return options;
}

// A session with the system's certificate store only.
SmtpConfig shortWaits() {
    // Default-constructed, so host, port and connect limit are left to the caller. The one-second
    // reply limit keeps each case that reaches a slow server short.
    SmtpConfig config;
    config.limits.reply = std::chrono::seconds(1);
    return config;
}

void logIn(SmtpConfig& config, const std::string& secret) {
    // The user name is the one loginServer expects, so only the secret decides whether the server
    // accepts the log-in.
    config.logIn = SmtpLogIn::Password;
    config.credentials = {"sint", WipedText(secret)};
}

// The failure as a test reads it: its reason and the server's reply, or
// the empty text for a message that went out.
std::string failureOf(const SmtpOutcome& outcome) {
    // failureDetails is only asked for an outcome that was not sent. The empty text on success
    // lets a test compare with "" and still print the reason when the comparison fails.
    return outcome.sent() ? std::string() : failureDetails(outcome);
}

class SmtpTransportTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test, so the SMTP library is set up a single time for
    // every test of this fixture.
    static void SetUpTestSuite() { test::useSmtpLibrary(); }

    static Options loginServer(Options::Tls tls) {
        Options options;
        options.tls = tls;
        options.auth = true;
        options.user = "sint";
        options.password = password;
        return options;
    }
};

TEST_F(SmtpTransportTest, SendsTheMessageInOneSessionFromConnectToQuit) {
    test::SmtpTestServer server;

    const SmtpOutcome outcome = sendMail(server.config(), test::letterToJan());

    EXPECT_TRUE(outcome.sent()) << failureOf(outcome);
    // Blocks until the server holds one message, so the checks below do not race the server's own
    // bookkeeping.
    const test::ReceivedMessage& received = server.waitForMessages(1).front();
    EXPECT_EQ(received.mailFrom, "sint@example.org");
    EXPECT_EQ(received.rcptTos, Texts{"jan@example.org"});
    EXPECT_EQ(received.xMailer, "Zelmora");
    EXPECT_EQ(received.bodyLines, (Texts{"Beste Jan,", "", "Sint"}));
    // The full event list is compared only after the server has seen the connection close, so
    // "CLOSED 1" is sure to be in it.
    EXPECT_TRUE(server.waitForEvent("CLOSED 1"));
    // One connection, EHLO before MAIL, and QUIT before the close: the client ended the session
    // with QUIT rather than just dropping it.
    EXPECT_EQ(server.events(), (Texts{"CONNECT 1", "EHLO", "MAIL", "QUIT", "CLOSED 1"}));
}

// The machine's domain name when it has one, else the address literal of
// the connection's local end; never a bare host name.
std::string expectedEhloName(const std::string& localLiteral) {
    const std::string host = machineName();
    // Qualified means at least one dot, none at either end and no empty label. "mail.example" is
    // kept; "mail", "mail." and "a..b" give way to the literal.
    const bool qualified = host.find('.') != std::string::npos && host.front() != '.' &&
                           host.back() != '.' && host.find("..") == std::string::npos;
    return qualified ? host : localLiteral;
}

TEST_F(SmtpTransportTest, GreetsWithADomainNameOrAnAddressLiteral) {
    struct Case {
        const char* what;
        Options::Tls tls;
    };
    // Each TLS mode is tried, so the greeting is checked on a plain session, after STARTTLS, and
    // over a connection encrypted from the start.
    for (const Case& c :
         {Case{"plain", Options::Tls::None}, Case{"STARTTLS", Options::Tls::StartTls},
          Case{"implicit TLS", Options::Tls::Implicit}}) {
        SCOPED_TRACE(c.what);
        Options options;
        options.tls = c.tls;
        test::SmtpTestServer server(options);
        EXPECT_EQ(failureOf(sendMail(server.config(), test::letterToJan())), "");

        const std::string ehlo = server.waitForMessages(1).front().ehlo;
        EXPECT_EQ(ehlo, expectedEhloName("[127.0.0.1]"));
        EXPECT_TRUE(ehlo.find('.') != std::string::npos) << ehlo;
    }
}

TEST_F(SmtpTransportTest, AnAddressInUtf8GoesOutWhereTheServerTakesIt) {
    test::SmtpTestServer server;
    MailMessage message = test::letterToJan();
    // A recipient with a non-ASCII local part, which SMTP can carry only with the SMTPUTF8
    // extension.
    message.Recipients[0].Address = "zoë@example.org";

    EXPECT_EQ(failureOf(sendMail(server.config(), message)), "");

    const test::ReceivedMessage& received = server.waitForMessages(1).front();
    EXPECT_EQ(received.rcptTos, Texts{"zoë@example.org"});
    // The address arrives unchanged, and MAIL carried the SMTPUTF8 parameter that allows it.
    EXPECT_TRUE(contains(received.mailOptions, "SMTPUTF8"));
}

// A line of a lone dot would otherwise end the message there.
TEST_F(SmtpTransportTest, LinesThatStartWithADotArriveWhole) {
    test::SmtpTestServer server;
    MailMessage message = test::letterToJan();
    // The sender must double each leading dot and the server strip one. A ".." coming back as ".",
    // or a lone "." taken as the end of data, would both show up in the comparison.
    message.Body = {".", "..", ".verborgen", "Sint", "."};

    EXPECT_EQ(failureOf(sendMail(server.config(), message)), "");

    EXPECT_EQ(server.waitForMessages(1).front().bodyLines, message.Body);
}

TEST_F(SmtpTransportTest, AFailedStartTlsNeverFallsBackToPlainText) {
    struct Case {
        const char* what;
        bool logIn;
    };
    for (const Case& c : {Case{"without log-in", false}, Case{"with log-in", true}}) {
        SCOPED_TRACE(c.what);
        Options options = loginServer(Options::Tls::StartTls);
        // This fault makes the server refuse STARTTLS with a temporary 454 reply.
        options.fault = "starttls-454";
        test::SmtpTestServer server(options);
        SmtpConfig config = server.config();
        if (c.logIn) {
            logIn(config, password);
        }

        const SmtpOutcome outcome = sendMail(config, test::letterToJan());

        // With or without log-in, the session stops at the refusal. The reply is kept whole and
        // neither AUTH nor MAIL follows, so nothing travels in clear text.
        EXPECT_EQ(outcome.failure, SmtpFailure::tlsRefused);
        EXPECT_EQ(outcome.reply, "454 4.7.0 TLS niet beschikbaar");
        EXPECT_TRUE(contains(server.events(), "STARTTLS"));
        EXPECT_FALSE(contains(server.events(), "AUTH"));
        EXPECT_FALSE(contains(server.events(), "MAIL"));
    }
}

// The program waits on the network on a worker thread: the whole session,
// from the name lookup to the QUIT and the cleanup, is one job there.
TEST_F(SmtpTransportTest, TheWholeSessionIsOneJobOfTheBlockingRunner) {
    test::SmtpTestServer server;
    int jobs = 0;
    Texts eventsAfterJob;
    // Counts its calls and runs the work on a real thread, joined at once. It then waits for the
    // server to see the close before taking a snapshot of the events, so the snapshot shows
    // everything that one job did.
    const BlockingRunner previous = setBlockingRunner([&](const std::function<void()>& work) {
        ++jobs;
        std::thread worker(work);
        worker.join();
        server.waitForEvent("CLOSED 1");
        eventsAfterJob = server.events();
    });

    const SmtpOutcome outcome = sendMail(server.config(), test::letterToJan());
    // Restores the earlier runner so later tests run with the program's own.
    setBlockingRunner(previous);

    EXPECT_TRUE(outcome.sent()) << failureOf(outcome);
    // A single job whose snapshot already ends with QUIT and the close: lookup, session and
    // cleanup were not split over several runner calls.
    EXPECT_EQ(jobs, 1);
    EXPECT_EQ(eventsAfterJob, (Texts{"CONNECT 1", "EHLO", "MAIL", "QUIT", "CLOSED 1"}));
}

TEST_F(SmtpTransportTest, TwoMessagesTakeTwoSessions) {
    test::SmtpTestServer server;
    EXPECT_TRUE(sendMail(server.config(), test::letterToJan()).sent());
    EXPECT_TRUE(sendMail(server.config(), test::letterToJan()).sent());

    const auto& received = server.waitForMessages(2);
    // The server numbers connections in order, so the two messages came over separate, successive
    // connections.
    EXPECT_EQ(received[0].connection, 1);
    EXPECT_EQ(received[1].connection, 2);
    EXPECT_EQ(server.connectionCount(), 2u);
    EXPECT_EQ(std::count(server.events().begin(), server.events().end(), "QUIT"), 2);
}

TEST_F(SmtpTransportTest, AFailedConnectSaysWhy) {
    test::SmtpTestServer mute(
        serverThat([](Options& o) { o.silentAt = Options::Silence::Greeting; }));
    test::SmtpTestServer refusing(serverThat([](Options& o) { o.rejectGreeting = true; }));
    test::StalledPort stalled;
    struct Case {
        const char* what;
        std::string host;
        int port;
        int timeoutMs;
        SmtpFailure failure;
        std::string reply;
    };
    // The connect limit is 300 ms where a case must wait it out, which keeps the test short. The
    // ".invalid" top-level domain is reserved and never resolves. A name with a path in it is
    // refused as invalid.
    const Case cases[] = {
        {"refused", "127.0.0.1", test::closedPort(), 5000, SmtpFailure::unreachable, ""},
        // Ample time, so that a slow name server still ends in "unknown".
        {"unknown host", "briefels-test.invalid", 25, 20000, SmtpFailure::unknownServer, ""},
        {"no greeting", "127.0.0.1", mute.port(), 300, SmtpFailure::noAnswer, ""},
        {"greeting refused", "127.0.0.1", refusing.port(), 5000, SmtpFailure::serverRefused,
         "554 5.3.2 Geen dienst"},
        {"not a server name", "mail.example.org/pad", 25, 5000, SmtpFailure::invalidServer, ""},
        {"no connection in time", "127.0.0.1", stalled.port(), 300, SmtpFailure::connectTimeout,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmtpConfig config = shortWaits();
        config.host = c.host;
        config.port = c.port;
        config.limits.connect = std::chrono::milliseconds(c.timeoutMs);

        const SmtpOutcome outcome = sendMail(config, test::letterToJan());

        EXPECT_EQ(outcome.failure, c.failure) << failureOf(outcome);
        EXPECT_EQ(outcome.reply, c.reply);
        // Each of these fails before MAIL is sent, so each counts as a connection failure and the
        // message cannot have been taken.
        EXPECT_TRUE(outcome.connectionFailed());
        EXPECT_FALSE(outcome.mayHaveBeenTaken);
    }
}

TEST_F(SmtpTransportTest, LogsInOverTls) {
    struct Case {
        Options::Tls tls;
        std::string mechanisms;
    };
    for (const Case& c :
         {Case{Options::Tls::StartTls, "LOGIN"}, Case{Options::Tls::StartTls, "LOGIN,PLAIN"},
          Case{Options::Tls::Implicit, "PLAIN"}}) {
        SCOPED_TRACE(c.mechanisms);
        Options options = loginServer(c.tls);
        options.mechanisms = c.mechanisms;
        test::SmtpTestServer server(options);
        SmtpConfig config = server.config();
        logIn(config, password);

        EXPECT_EQ(failureOf(sendMail(config, test::letterToJan())), "");

        const test::ReceivedMessage& received = server.waitForMessages(1).front();
        // The message came over TLS under the fixture's user, and the single connection shows the
        // log-in needed no second session.
        EXPECT_TRUE(received.tls);
        EXPECT_EQ(received.login, "sint");
        EXPECT_EQ(server.connectionCount(), 1u);
    }
}

TEST_F(SmtpTransportTest, ARefusedLogInKeepsOnlyTheServersStatus) {
    test::SmtpTestServer server(loginServer(Options::Tls::StartTls));
    SmtpConfig config = server.config();
    logIn(config, "fout");

    const SmtpOutcome outcome = sendMail(config, test::letterToJan());

    EXPECT_EQ(outcome.failure, SmtpFailure::logInRefused);
    // Only the code and the enhanced status are kept from the refusal, not any text the server put
    // after them.
    EXPECT_EQ(outcome.replyCode, 535);
    EXPECT_EQ(outcome.reply, "535 5.7.8");
    // The server saw the attempt, refused it and recorded the mechanism used; MAIL never followed.
    EXPECT_TRUE(contains(server.events(), "LOGIN refused PLAIN"));
    EXPECT_FALSE(contains(server.events(), "MAIL"));
}

TEST_F(SmtpTransportTest, APasswordNeverTravelsWithoutTls) {
    Options options = loginServer(Options::Tls::None);
    options.authWithoutTls = true; // the server would take it in clear text
    test::SmtpTestServer server(options);
    SmtpConfig config = server.config();
    logIn(config, password);

    // The client stops before sending AUTH, although this server would accept it without TLS.
    EXPECT_EQ(sendMail(config, test::letterToJan()).failure, SmtpFailure::noTlsForLogIn);

    EXPECT_FALSE(contains(server.events(), "AUTH"));
    EXPECT_FALSE(contains(server.events(), "MAIL"));
}

TEST_F(SmtpTransportTest, ALogInTheServerDoesNotOfferFailsTheSession) {
    // TLS is offered but AUTH is not. A config that wants log-in then fails the session rather
    // than sending the message without logging in.
    test::SmtpTestServer server(serverThat([](Options& o) { o.tls = Options::Tls::StartTls; }));
    SmtpConfig config = server.config();
    logIn(config, password);

    EXPECT_EQ(sendMail(config, test::letterToJan()).failure, SmtpFailure::noLogInOffered);
    EXPECT_FALSE(contains(server.events(), "MAIL"));
}

TEST_F(SmtpTransportTest, AnUntrustedCertificateSaysWhatIsWrongWithIt) {
    if (test::underWine()) {
        GTEST_SKIP() << "wine's Schannel trusts a certificate no authority signed; Windows does not";
    }
    test::SmtpTestServer server(serverThat([](Options& o) { o.tls = Options::Tls::StartTls; }));
    SmtpConfig config = server.config();
    // With no trust file, the test server's certificate can only be checked against the system's
    // store.
    config.limits.trustFile.clear();

    const SmtpOutcome outcome = sendMail(config, test::letterToJan());

    EXPECT_EQ(outcome.failure, SmtpFailure::certificate);
    // The reply describes the certificate problem rather than giving a bare failure.
    EXPECT_NE(outcome.reply.find("certificate"), std::string::npos) << outcome.reply;
    EXPECT_FALSE(contains(server.events(), "MAIL"));
}

TEST_F(SmtpTransportTest, ARefusalOfTheServerKeepsItsReply) {
    struct Case {
        Options options;
        SmtpFailure failure;
        std::string reply;
        std::string logReason;
    };
    // One case per refusing command: the recipient at RCPT, the message at DATA, and the sender at
    // MAIL, once with a temporary error and once over the declared SIZE. For the last three,
    // logReason keeps the server's code and status but puts the program's own wording after them.
    const Case cases[] = {
        {serverThat([](Options& o) { o.rejectRecipient = "jan@example.org"; }),
         SmtpFailure::recipientRefused, "550 5.1.1 Onbekende ontvanger",
         "550 5.1.1 Onbekende ontvanger"},
        {serverThat([](Options& o) { o.rejectData = true; }), SmtpFailure::messageRefused,
         "554 5.6.0 Bericht geweigerd", "554 5.6.0 De server weigert het bericht"},
        {serverThat([](Options& o) { o.fault = "mail-451"; }), SmtpFailure::senderRefused,
         "451 4.3.0 Probeer het later nog eens",
         "451 4.3.0 De server weigert het antwoordadres als afzender"},
        // The SIZE declared in MAIL FROM is over the server's limit.
        {serverThat([](Options& o) { o.sizeLimit = 100; }), SmtpFailure::senderRefused,
         "552 Error: message size exceeds fixed maximum message size",
         "552 Het bericht is te groot voor de server"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        test::SmtpTestServer server(c.options);

        const SmtpOutcome outcome = sendMail(server.config(), test::letterToJan());

        EXPECT_EQ(outcome.failure, c.failure);
        EXPECT_EQ(outcome.reply, c.reply);
        EXPECT_EQ(logReason(outcome), c.logReason);
        // What to check follows the reason; a message too large is no address to check.
        EXPECT_EQ(nextStep(outcome).find("antwoordadres") != std::string::npos,
                  c.failure == SmtpFailure::senderRefused && c.reply.starts_with("451"));
        // Each refusal came before the server accepted the message, so it cannot have been taken
        // and the server stored nothing.
        EXPECT_FALSE(outcome.mayHaveBeenTaken);
        EXPECT_TRUE(server.messages().empty());
    }
}

TEST_F(SmtpTransportTest, ASilentServerEndsTheSessionWithinItsBounds) {
    {
        test::SmtpTestServer server(
            serverThat([](Options& o) { o.silentAt = Options::Silence::Data; }));
        SmtpConfig config = server.config();
        config.limits.session =
            std::chrono::seconds(3); // the answer to the message may take all of it
        const SmtpOutcome outcome = sendMail(config, test::letterToJan());
        // Silence after the message was sent ends in noAnswer. Since the server may have kept it,
        // the outcome says it may have been taken.
        EXPECT_EQ(outcome.failure, SmtpFailure::noAnswer);
        EXPECT_TRUE(outcome.mayHaveBeenTaken);
    }
    {
        test::SmtpTestServer server(
            serverThat([](Options& o) { o.silentAt = Options::Silence::Quit; }));
        // Silence at QUIT comes only after the message was accepted, so the send still counts as
        // done.
        EXPECT_EQ(failureOf(sendMail(server.config(), test::letterToJan())), "");
        EXPECT_EQ(server.waitForMessages(1).size(), 1u);
        EXPECT_TRUE(contains(server.events(), "QUIT"));
    }
}

// A message that cannot be put on the wire costs no connection at all.
TEST_F(SmtpTransportTest, AMessageThatCannotBeBuiltIsNeverSent) {
    test::SmtpTestServer server;
    MailMessage message = test::letterToJan();
    // A CR LF in the subject would start a new header field. Building the message fails, so
    // sendMail returns before dialing.
    message.Subject = "Hallo\r\nBcc: iedereen@example.org";

    const SmtpOutcome outcome = sendMail(server.config(), message);

    EXPECT_EQ(outcome.failure, SmtpFailure::invalidMessage);
    EXPECT_EQ(outcome.reply, "Ongeldig teken in het onderwerp");
    EXPECT_EQ(server.connectionCount(), 0u);
}

TEST_F(SmtpTransportTest, ALostConnectionIsNotDialedAgain) {
    test::SmtpTestServer server(serverThat([](Options& o) { o.dropAfterEhlo = true; }));
    EXPECT_EQ(sendMail(server.config(), test::letterToJan()).failure, SmtpFailure::connectionLost);

    // One connection only: the lost session was not dialed again.
    EXPECT_EQ(server.connectionCount(), 1u);
    EXPECT_TRUE(server.messages().empty());
}

TEST_F(SmtpTransportTest, ThePasswordIsNeverShownNorWritten) {
    test::SmtpTestServer server(loginServer(Options::Tls::StartTls));
    Texts errors;

    // Captures everything written to standard error during both sends, with the right password and
    // a wrong one.
    testing::internal::CaptureStderr();
    // The wrong secret starts with the right one, so a failure text that echoed it would also be
    // caught by the search below.
    for (const std::string& secret : {password, password + "-fout"}) {
        SmtpConfig config = server.config();
        logIn(config, secret);
        errors.push_back(failureOf(sendMail(config, test::letterToJan())));
    }
    const std::string standardError = testing::internal::GetCapturedStderr();

    ASSERT_EQ(server.waitForMessages(1).size(), 1u); // the right one got in
    // The wrong password left a failure text behind; the search below checks that it holds no
    // password.
    EXPECT_NE(errors[1], "");
    for (const std::string& error : errors) {
        EXPECT_EQ(error.find(password), std::string::npos) << error;
    }
    EXPECT_EQ(standardError, "");
}

// Without log-in a session carries no credentials, whatever the settings hold.
TEST_F(SmtpTransportTest, TheConfigCarriesThePasswordOnlyWithLogIn) {
    // Every log-in field is filled, but the log-in switch keeps its default. The first config
    // shows that default to mean no log-in.
    Settings settings;
    settings.smtpServernaam = "smtp.example.org";
    settings.smtpPoort = 587;
    settings.smtpGebruikersNaam = "sint";
    settings.smtpWachtwoord = password;

    const SmtpConfig without = smtpConfig(settings, SmtpLimits());
    EXPECT_EQ(without.logIn, SmtpLogIn::None);
    EXPECT_TRUE(without.credentials.secret.empty());
    EXPECT_TRUE(without.credentials.userName.empty());

    // With the switch on, the user name and password come through unchanged.
    settings.smtpInloggen = true;
    const SmtpConfig with = smtpConfig(settings, SmtpLimits());
    EXPECT_EQ(with.logIn, SmtpLogIn::Password);
    EXPECT_EQ(with.credentials.userName, "sint");
    EXPECT_EQ(with.credentials.secret.text(), password);
}

// Every way a secret leaves its WipedText leaves zeros behind in its buffer.
TEST(WipedTextTest, LeavesNothingBehind) {
    // A 4-byte secret and a 100-byte one, which take the two paths the shortText check below tells
    // apart on moving.
    for (const std::string& secret : {std::string("kort"), std::string(100, 'g')}) {
        SCOPED_TRACE(secret.size());
        std::string text = secret;
        const char* bytes = text.data();
        // Capacity is read before the wipe, so the check below covers the whole buffer, not just
        // the bytes the text used.
        const std::size_t capacity = text.capacity();
        wipe(text);
        EXPECT_TRUE(text.empty());
        EXPECT_EQ(std::string(bytes, capacity), std::string(capacity, '\0'));

        WipedText moved(secret);
        const char* movedBytes = moved.text().data();
        const bool shortText = secret.size() < 16;
        // Moving leaves the source empty. For a short text, the bytes were copied out of the
        // source's own buffer, which must then hold zeros.
        WipedText target(std::move(moved));
        EXPECT_EQ(target.text(), secret);
        EXPECT_TRUE(moved.empty());
        if (shortText) { // copied out of the moved one's own buffer, which stays
            EXPECT_EQ(std::string(movedBytes, secret.size()), std::string(secret.size(), '\0'));
        }
        target.clear();
        EXPECT_TRUE(target.empty());
    }
}

} // namespace
} // namespace briefels
