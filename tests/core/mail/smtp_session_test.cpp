/*
 * Runs SMTPMSG sessions of an SmtpClient against a local SmtpTestServer, which records the
 * dialogue as events such as "CONNECT 1", "EHLO", "MAIL", "QUIT" and "CLOSED 1", and keeps each
 * message it receives. Each test builds server options, a client set up by the server, then runs a
 * session with one or more Send calls. It checks the error text of a failed Send, the server's
 * events and messages, and the texts collected by the fixture's MessageRecorder. A session is a
 * scoped object: the QUIT and the closing come only when it goes out of scope, so tests check
 * inside the block that no QUIT was sent yet and wait for it after the block.
 */
#include "exception.h"
#include "letter_to_jan.h"
#include "mail/blocking_call.h"
#include "mail/smtp_session.h"
#include "message_recorder.h"
#include "smtp_test_server.h"
#include "stalled_port.h"

#include <algorithm>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace briefels {
namespace {

using Texts = std::vector<std::string>;
using Options = test::SmtpServerOptions;

// The shown text that each failed send adds last, after any connect message.
const std::string sendFailed = "Fout bij verzenden bericht naar jan@example.org";
// Distinctive, so ThePasswordIsNeverShownNorWritten can search every shown text and error for it.
const std::string password = "geheim-Wachtwoord-42";

bool contains(const Texts& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Lets a test adjust the default options in one expression; a lambda without captures converts to
// this function pointer.
Options serverThat(void (*adjust)(Options&)) {
    Options options;
    adjust(options);
    return options;
}

// Client options with the system's certificate store only.
SmtpClientOptions shortWaits() {
    SmtpClientOptions options;
    options.responseTimeoutSeconds = 1;
    return options;
}

class SmtpSessionTest : public ::testing::Test {
protected:
    // Runs once, before any test of the suite.
    static void SetUpTestSuite() { test::useSmtpLibrary(); }

    // A client for the server, as the windows set it up.
    static std::unique_ptr<SmtpClient> clientFor(const test::SmtpTestServer& server) {
        // The server's options and configure give the client the host, port and trust it needs for
        // this server.
        auto client = std::make_unique<SmtpClient>(server.clientOptions());
        server.configure(*client);
        client->MailAgent = mailAgent;
        return client;
    }

    static void logIn(SmtpClient& client, const std::string& secret) {
        client.AuthenticationType = SmtpAuthentication::atLogin;
        client.Username = "sint";
        client.Password = secret;
    }

    // One session with one Send, as every caller runs it; the error of a
    // failed Send, or the empty text.
    static std::string sendInSession(SmtpClient& client, const MailMessage& message,
                                     int timeoutMs = 5000) {
        // The session lives only for this call, so each call dials, sends and ends a session of
        // its own.
        SMTPMSG session(client, timeoutMs);
        try {
            session.Send(message);
        } catch (const Exception& error) {
            // Tests compare this text exactly against the message the user would see.
            return error.what();
        }
        return {};
    }

    // A server that demands log-in as "sint" with the shared password; tls picks no encryption,
    // STARTTLS or implicit TLS.
    static Options loginServer(Options::Tls tls) {
        Options options;
        options.tls = tls;
        options.auth = true;
        options.user = "sint";
        options.password = password;
        return options;
    }

    // Collects what is shown during a test; tests that loop over cases clear it each round so that
    // one case's texts do not count in the next.
    test::MessageRecorder messages;
};

TEST_F(SmtpSessionTest, SendsTheMessageOnTheSessionsOneConnection) {
    test::SmtpTestServer server;
    const auto client = clientFor(server);

    {
        SMTPMSG session(*client, 5000);
        session.Send(test::letterToJan());
        // The session is still alive here, so the server must not have seen QUIT yet.
        EXPECT_FALSE(contains(server.events(), "QUIT")) << "ended before the session";
    }

    const test::ReceivedMessage& received = server.waitForMessages(1).front();
    EXPECT_EQ(received.mailFrom, "sint@example.org");
    EXPECT_EQ(received.rcptTos, Texts{"jan@example.org"});
    EXPECT_EQ(received.xMailer, "Zelmora");
    EXPECT_EQ(received.bodyLines, (Texts{"Beste Jan,", "", "Sint"}));
    EXPECT_TRUE(messages.entries().empty());
    // Waits for the close before reading the events, since the server records them on its own
    // thread.
    EXPECT_TRUE(server.waitForEvent("CLOSED 1"));
    EXPECT_EQ(server.events(), (Texts{"CONNECT 1", "EHLO", "MAIL", "QUIT", "CLOSED 1"}));
}

// The machine's domain name when it has one, else the address literal of
// the connection's local end; never a bare host name.
std::string expectedEhloName(const std::string& localLiteral) {
    // Zeroed and given one byte less than its size, so the name stays terminated even when
    // gethostname cuts it short.
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    const std::string host(name);
    // A name counts as a domain only with an inner dot, no dot at either end and no empty label:
    // "post.example.org" is used, while "post" or "post." gives the literal.
    const bool qualified = host.find('.') != std::string::npos && host.front() != '.' &&
                           host.back() != '.' && host.find("..") == std::string::npos;
    return qualified ? host : localLiteral;
}

TEST_F(SmtpSessionTest, GreetsWithADomainNameOrAnAddressLiteral) {
    struct Case {
        const char* what;
        Options::Tls tls;
    };
    // The same greeting is expected whether the connection is plain, upgraded by STARTTLS or
    // encrypted from the start.
    for (const Case& c :
         {Case{"plain", Options::Tls::None}, Case{"STARTTLS", Options::Tls::StartTls},
          Case{"implicit TLS", Options::Tls::Implicit}}) {
        SCOPED_TRACE(c.what);
        Options options;
        options.tls = c.tls;
        test::SmtpTestServer server(options);
        const auto client = clientFor(server);

        EXPECT_EQ(sendInSession(*client, test::letterToJan()), "");

        const std::string ehlo = server.waitForMessages(1).front().ehlo;
        EXPECT_EQ(ehlo, expectedEhloName("[127.0.0.1]"));
        // The literal also holds dots, so this only rules out a bare host name.
        EXPECT_TRUE(ehlo.find('.') != std::string::npos) << ehlo;
    }
}

TEST_F(SmtpSessionTest, EachSendReachesOnlyItsOwnRecipients) {
    test::SmtpTestServer server;
    const auto client = clientFor(server);
    MailMessage toPiet = test::letterToJan();
    // Piet replaces Jan, so the second message has exactly one recipient.
    toPiet.Recipients.Clear();
    MailAddress& piet = toPiet.Recipients.Add();
    piet.Address = "piet@example.org";

    {
        SMTPMSG session(*client, 5000);
        session.Send(test::letterToJan());
        session.Send(toPiet);
    }

    const auto& received = server.waitForMessages(2);
    EXPECT_EQ(received[0].rcptTos, Texts{"jan@example.org"});
    EXPECT_EQ(received[1].rcptTos, Texts{"piet@example.org"});
    // Both sends of one session share its one connection.
    EXPECT_EQ(received[1].connection, received[0].connection);
}

// A refused recipient must not leave its message half-begun on the server.
TEST_F(SmtpSessionTest, ARefusedMessageLeavesTheSessionFitForTheNext) {
    test::SmtpTestServer server(
        serverThat([](Options& o) { o.rejectRecipient = "nee@example.org"; }));
    const auto client = clientFor(server);
    MailMessage toNee = test::letterToJan();
    toNee.Recipients[0].Address = "nee@example.org";

    {
        SMTPMSG session(*client, 5000);
        // The refused send throws, yet the next Send in the same session must succeed on the same
        // connection.
        EXPECT_THROW(session.Send(toNee), Exception);
        session.Send(test::letterToJan());
    }

    const auto& received = server.waitForMessages(1);
    EXPECT_EQ(received[0].rcptTos, Texts{"jan@example.org"});
    EXPECT_EQ(server.connectionCount(), 1u);
}

TEST_F(SmtpSessionTest, AnAddressInUtf8GoesOutWhereTheServerTakesIt) {
    test::SmtpTestServer server;
    const auto client = clientFor(server);
    MailMessage message = test::letterToJan();
    // A non-ASCII local part, which the server only takes when MAIL carries the SMTPUTF8 option.
    message.Recipients[0].Address = "zoë@example.org";

    EXPECT_EQ(sendInSession(*client, message), "");

    const test::ReceivedMessage& received = server.waitForMessages(1).front();
    EXPECT_EQ(received.rcptTos, Texts{"zoë@example.org"});
    EXPECT_TRUE(contains(received.mailOptions, "SMTPUTF8"));
}

// A line of a lone dot would otherwise end the message there.
TEST_F(SmtpSessionTest, LinesThatStartWithADotArriveWhole) {
    test::SmtpTestServer server;
    const auto client = clientFor(server);
    MailMessage message = test::letterToJan();
    // Lone dots at the start and end and a doubled dot, which the transfer must keep from ending
    // or changing the message.
    message.Body = {".", "..", ".verborgen", "Sint", "."};

    EXPECT_EQ(sendInSession(*client, message), "");

    EXPECT_EQ(server.waitForMessages(1).front().bodyLines, message.Body);
}

TEST_F(SmtpSessionTest, AFailedStartTlsNeverFallsBackToPlainText) {
    struct Case {
        const char* what;
        bool logIn;
    };
    // With or without log-in, a refused STARTTLS ends the send as a connect failure and neither
    // AUTH nor MAIL reaches the server.
    for (const Case& c : {Case{"without log-in", false}, Case{"with log-in", true}}) {
        SCOPED_TRACE(c.what);
        messages.clear();
        Options options = loginServer(Options::Tls::StartTls);
        // Makes the server refuse the STARTTLS command.
        options.fault = "starttls-454";
        test::SmtpTestServer server(options);
        const auto client = clientFor(server);
        if (c.logIn) {
            logIn(*client, password);
        }

        EXPECT_EQ(sendInSession(*client, test::letterToJan()), "Niet verbonden met de server");

        EXPECT_EQ(messages.texts(), (Texts{"Fout bij verbinden met 127.0.0.1", sendFailed}));
        EXPECT_TRUE(contains(server.events(), "STARTTLS"));
        EXPECT_FALSE(contains(server.events(), "AUTH"));
        EXPECT_FALSE(contains(server.events(), "MAIL"));
    }
}

// The program waits on the network on a worker thread: every transfer and the
// QUIT at the end run through the blocking runner, one after the other.
TEST_F(SmtpSessionTest, EveryNetworkWaitGoesThroughTheBlockingRunner) {
    test::SmtpTestServer server;
    const auto client = clientFor(server);
    // How far the dialogue had come when each call began.
    std::vector<int> commandsBefore;
    // Records, before each blocking call, how many of EHLO and MAIL the server has seen, then runs
    // the work on its own thread and joins it, so the caller still waits.
    const BlockingRunner previous = setBlockingRunner([&](const std::function<void()>& work) {
        const Texts& events = server.events();
        commandsBefore.push_back(int(contains(events, "EHLO")) + int(contains(events, "MAIL")));
        std::thread worker(work);
        worker.join();
    });

    const std::string error = sendInSession(*client, test::letterToJan());
    // Restored right after the session, so later tests run with the previous runner.
    setBlockingRunner(previous);

    EXPECT_EQ(error, "");
    EXPECT_EQ(server.waitForMessages(1).size(), 1u);
    // Dialing, the handshake, the message and the QUIT.
    EXPECT_EQ(commandsBefore, (std::vector<int>{0, 0, 1, 2}));
    // The QUIT is sent in the last blocking call, but the server may record it a moment later.
    EXPECT_TRUE(server.waitForEvent("QUIT"));
}

TEST_F(SmtpSessionTest, TwoMessagesTakeTwoSessions) {
    test::SmtpTestServer server;
    const auto client = clientFor(server);

    EXPECT_EQ(sendInSession(*client, test::letterToJan()), "");
    EXPECT_EQ(sendInSession(*client, test::letterToJan()), "");

    const auto& received = server.waitForMessages(2);
    EXPECT_EQ(received[0].connection, 1);
    // The second session dials again, so its message comes on connection 2, and each session ends
    // with its own QUIT.
    EXPECT_EQ(received[1].connection, 2);
    EXPECT_EQ(server.connectionCount(), 2u);
    EXPECT_EQ(std::count(server.events().begin(), server.events().end(), "QUIT"), 2);
}

TEST_F(SmtpSessionTest, AFailedConnectIsShownAndTheSendFailsAfterIt) {
    // One server that never greets, one that refuses the greeting, and a port that accepts no
    // connection in time.
    test::SmtpTestServer mute(
        serverThat([](Options& o) { o.silentAt = Options::Silence::Greeting; }));
    test::SmtpTestServer refusing(serverThat([](Options& o) { o.rejectGreeting = true; }));
    test::StalledPort stalled;
    struct Case {
        const char* what;
        std::string host;
        int port;
        int timeoutMs;
        std::string shown;
    };
    // Every case ends in the same thrown error; the shown text names the host given, and only the
    // stalled port reports a timeout.
    const Case cases[] = {
        {"refused", "127.0.0.1", test::closedPort(), 5000, "Fout bij verbinden met 127.0.0.1"},
        // Ample time, so that a slow name server still ends in "unknown".
        {"unknown host", "briefels-test.invalid", 25, 20000,
         "Fout bij verbinden met briefels-test.invalid"},
        {"no greeting", "127.0.0.1", mute.port(), 300, "Fout bij verbinden met 127.0.0.1"},
        {"greeting refused", "127.0.0.1", refusing.port(), 5000,
         "Fout bij verbinden met 127.0.0.1"},
        {"not a server name", "mail.example.org/pad", 25, 5000,
         "Fout bij verbinden met mail.example.org/pad"},
        {"no connection in time", "127.0.0.1", stalled.port(), 300,
         "Timeout bij verbinden met 127.0.0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        // A client not configured by any server, so host and port come from the case.
        SmtpClient client(shortWaits());
        client.Host = c.host;
        client.Port = c.port;

        // The 300 ms session timeout for the mute server and the stalled port keeps these cases
        // short.
        EXPECT_EQ(sendInSession(client, test::letterToJan(), c.timeoutMs),
                  "Niet verbonden met de server");
        EXPECT_EQ(messages.texts(), (Texts{c.shown, sendFailed}));
    }
}

TEST_F(SmtpSessionTest, LogsInOverTls) {
    struct Case {
        Options::Tls tls;
        std::string mechanisms;
    };
    // STARTTLS with LOGIN, STARTTLS offering both LOGIN and PLAIN, and implicit TLS with PLAIN
    // only.
    for (const Case& c :
         {Case{Options::Tls::StartTls, "LOGIN"}, Case{Options::Tls::StartTls, "LOGIN,PLAIN"},
          Case{Options::Tls::Implicit, "PLAIN"}}) {
        SCOPED_TRACE(c.mechanisms);
        Options options = loginServer(c.tls);
        options.mechanisms = c.mechanisms;
        test::SmtpTestServer server(options);
        const auto client = clientFor(server);
        logIn(*client, password);

        EXPECT_EQ(sendInSession(*client, test::letterToJan()), "");

        const test::ReceivedMessage& received = server.waitForMessages(1).front();
        // The message went over an encrypted link under the configured name, on one connection,
        // with nothing shown.
        EXPECT_TRUE(received.tls);
        EXPECT_EQ(received.login, "sint");
        EXPECT_EQ(server.connectionCount(), 1u);
        EXPECT_TRUE(messages.entries().empty());
    }
}

TEST_F(SmtpSessionTest, ARefusedLogInIsASendFailure) {
    test::SmtpTestServer server(loginServer(Options::Tls::StartTls));
    const auto client = clientFor(server);
    logIn(*client, "fout");

    // The error carries the server's reply code and status.
    EXPECT_EQ(sendInSession(*client, test::letterToJan()),
              "Inloggen geweigerd door de server (535 5.7.8)");

    EXPECT_EQ(messages.texts(), Texts{sendFailed});
    EXPECT_TRUE(contains(server.events(), "LOGIN refused PLAIN"));
    EXPECT_FALSE(contains(server.events(), "MAIL"));
}

TEST_F(SmtpSessionTest, APasswordNeverTravelsWithoutTls) {
    Options options = loginServer(Options::Tls::None);
    options.authWithoutTls = true; // the server would take it in clear text
    test::SmtpTestServer server(options);
    const auto client = clientFor(server);
    logIn(*client, password);

    // The client refuses before any AUTH, since the link is not encrypted.
    EXPECT_EQ(sendInSession(*client, test::letterToJan()),
              "Inloggen kan alleen over een beveiligde verbinding en de server biedt die niet aan");

    EXPECT_EQ(messages.texts(), Texts{sendFailed});
    EXPECT_FALSE(contains(server.events(), "AUTH"));
    EXPECT_FALSE(contains(server.events(), "MAIL"));
}

TEST_F(SmtpSessionTest, ALogInTheServerDoesNotOfferIsASendFailure) {
    // This server offers STARTTLS but no log-in.
    test::SmtpTestServer server(serverThat([](Options& o) { o.tls = Options::Tls::StartTls; }));
    const auto client = clientFor(server);
    logIn(*client, password);

    EXPECT_EQ(sendInSession(*client, test::letterToJan()), "De server biedt geen inloggen aan");

    EXPECT_EQ(messages.texts(), Texts{sendFailed});
    EXPECT_FALSE(contains(server.events(), "MAIL"));
}

TEST_F(SmtpSessionTest, AnUntrustedCertificateIsAConnectFailure) {
    test::SmtpTestServer server(serverThat([](Options& o) { o.tls = Options::Tls::StartTls; }));
    // Configured by the server but built with the system's certificate store only, so the test
    // server's certificate is not trusted.
    SmtpClient client(shortWaits());
    server.configure(client);

    EXPECT_EQ(sendInSession(client, test::letterToJan()), "Niet verbonden met de server");

    EXPECT_EQ(messages.texts(), (Texts{"Fout bij verbinden met 127.0.0.1", sendFailed}));
    EXPECT_FALSE(contains(server.events(), "MAIL"));
}

TEST_F(SmtpSessionTest, ARefusalOfTheServerIsASendFailureWithItsReply) {
    struct Case {
        Options options;
        std::string error;
    };
    const Case cases[] = {
        {serverThat([](Options& o) { o.rejectRecipient = "jan@example.org"; }),
         "De server weigert het bericht: 550 5.1.1 Onbekende ontvanger"},
        {serverThat([](Options& o) { o.rejectData = true; }),
         "De server weigert het bericht: 554 5.6.0 Bericht geweigerd"},
    };
    for (const Case& c : cases) {
        messages.clear();
        test::SmtpTestServer server(c.options);
        const auto client = clientFor(server);

        EXPECT_EQ(sendInSession(*client, test::letterToJan()), c.error);

        EXPECT_EQ(messages.texts(), Texts{sendFailed});
        EXPECT_TRUE(server.messages().empty());
    }
}

TEST_F(SmtpSessionTest, ASilentServerEndsTheSessionWithinItsBounds) {
    {
        test::SmtpTestServer server(
            serverThat([](Options& o) { o.silentAt = Options::Silence::Data; }));
        SmtpClientOptions options = server.clientOptions();
        // The server goes silent after DATA, and this bound on the whole session ends the wait for
        // its answer.
        options.sessionTimeoutSeconds = 3; // the answer to the message may take all of it
        SmtpClient client(options);
        server.configure(client);
        client.MailAgent = mailAgent;
        EXPECT_EQ(sendInSession(client, test::letterToJan()), "De server antwoordt niet");
        EXPECT_EQ(messages.texts(), Texts{sendFailed});
    }
    messages.clear();
    {
        test::SmtpTestServer server(
            serverThat([](Options& o) { o.silentAt = Options::Silence::Quit; }));
        const auto client = clientFor(server);
        EXPECT_EQ(sendInSession(*client, test::letterToJan()), "");
        EXPECT_EQ(server.waitForMessages(1).size(), 1u);
        EXPECT_TRUE(contains(server.events(), "QUIT"));
        EXPECT_TRUE(messages.entries().empty());
    }
}

TEST_F(SmtpSessionTest, TheSessionDisconnectsAfterAFailedSend) {
    test::SmtpTestServer server;
    const auto client = clientFor(server);
    MailMessage message = test::letterToJan();
    // A subject with CRLF and a Bcc line, which would add a header; the send must fail before
    // MAIL.
    message.Subject = "Hallo\r\nBcc: iedereen@example.org";

    {
        SMTPMSG session(*client, 5000);
        EXPECT_THROW(session.Send(message), Exception);
        // After the failed send the session still holds the connection; QUIT and the close follow
        // when it ends.
        EXPECT_FALSE(contains(server.events(), "QUIT"));
    }

    EXPECT_TRUE(server.waitForEvent("QUIT"));
    EXPECT_TRUE(server.waitForEvent("CLOSED 1"));
    EXPECT_FALSE(contains(server.events(), "MAIL"));
    EXPECT_EQ(messages.texts(), Texts{sendFailed});
}

TEST_F(SmtpSessionTest, ALostConnectionIsNotDialedAgain) {
    // The server drops the connection after EHLO; a single connection shows the client did not
    // dial again.
    test::SmtpTestServer server(serverThat([](Options& o) { o.dropAfterEhlo = true; }));
    const auto client = clientFor(server);

    EXPECT_EQ(sendInSession(*client, test::letterToJan()),
              "De verbinding met de server is verbroken");

    EXPECT_EQ(messages.texts(), Texts{sendFailed});
    EXPECT_EQ(server.connectionCount(), 1u);
    EXPECT_TRUE(server.messages().empty());
}

TEST_F(SmtpSessionTest, ThePasswordIsNeverShownNorWritten) {
    test::SmtpTestServer server(loginServer(Options::Tls::StartTls));
    const auto client = clientFor(server);
    Texts errors;

    // Captures standard error over both sends, so anything written there fails the last check.
    testing::internal::CaptureStderr();
    // First the right secret, then a wrong one that starts with the password, so any echo of the
    // wrong secret would also contain the password.
    for (const std::string& secret : {password, password + "-fout"}) {
        logIn(*client, secret);
        errors.push_back(sendInSession(*client, test::letterToJan()));
    }
    const std::string standardError = testing::internal::GetCapturedStderr();

    // Stops the test if the right secret did not get the message in, since the checks below rely
    // on that.
    ASSERT_EQ(server.waitForMessages(1).size(), 1u); // the right one got in
    EXPECT_NE(errors[1], "");
    for (const std::string& shown : messages.texts()) {
        EXPECT_EQ(shown.find(password), std::string::npos) << shown;
    }
    for (const std::string& error : errors) {
        EXPECT_EQ(error.find(password), std::string::npos) << error;
    }
    EXPECT_EQ(standardError, "");
}

} // namespace
} // namespace briefels
