/*
 * Drives a real OAuth sign-in against a local test provider and, while its redirect listener
 * waits, sends that listener foreign or malformed requests from other sockets. Each probe checks
 * the status line that comes back and whether the user's own redirect still completes the sign-in
 * afterwards. WaitingSignIn starts the sign-in but holds back the page address until a test hands
 * it to a TestBrowser, so probes reach the listener first. sendToListener and listening talk to
 * the listener directly over TCP. Each test builds its own OAuthTestServer and WaitingSignIn, and
 * shortLimits keeps the per-connection limit at one second so rows that wait stay quick.
 */
#include "browser_sign_in.h"
#include "oauth/oauth_session.h"
#include "oauth_test_server.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

namespace briefels {
namespace {

using namespace std::chrono_literals;
using test::OAuthTestServer;
using test::TestBrowser;

// A sign-in waiting for its redirect; the browser gets the page's address
// only when the test lets it go, so that others can try the listener first.
class WaitingSignIn {
public:
    // Starting the sign-in fills url_ through the first callback and result through the second.
    // Both lambdas capture this, so the object has to stay where it is for as long as the sign-in
    // can call them.
    WaitingSignIn(const OAuthProvider& provider, const OAuthSignInLimits& limits)
        : signIn_(provider, limits) {
        signIn_.start(
            "sint@example.org", [this](const std::string& url) { url_ = url; },
            [this](const OAuthResult& outcome) { result = outcome; });
        // Read only after start, when the listener is open; the tests reject a port of 0.
        port_ = signIn_.listenerPort();
    }

    int port() const { return port_; }
    const std::string& url() const { return url_; }
    std::string state() const {
        // Takes the text between "&state=" and the next '&'; 7 is the length of "&state=". For
        // "...&state=abc&x=1" this gives "abc", and when state comes last, find returns npos and
        // substr takes the rest. It relies on state being present and not the first parameter.
        const std::size_t at = url_.find("&state=") + 7;
        return url_.substr(at, url_.find('&', at) - at);
    }

    bool ended() {
        // Runs the Qt event loop for up to 15 s until the result callback has fired, since the
        // listener's sockets are served only while events are processed.
        return QTest::qWaitFor([this] { return result.has_value(); }, 15000);
    }

    // The user's browser follows the sign-in page's redirect.
    OAuthResult signInInBrowser(TestBrowser& browser) {
        // Opening the held-back address lets the test browser follow the provider's redirect to
        // the listener.
        browser.open(url_);
        EXPECT_TRUE(ended()) << "the sign-in never ended";
        // An empty OAuthResult comes back when no result arrived, so callers can still read its
        // fields after the failed expectation.
        return result.value_or(OAuthResult{});
    }

    // Empty until the sign-in ends, which is how the tests tell that the listener is still
    // waiting.
    std::optional<OAuthResult> result;

private:
    OAuthSignIn signIn_;
    std::string url_;
    int port_ = 0;
};

// What the listener answers another program on this computer that sends
// these bytes: everything until the listener closes the connection.
std::string sendToListener(const QHostAddress& address, int port, const std::string& bytes) {
    QTcpSocket socket;
    std::string answer;
    // The request is written once, whole, as soon as the connection is up.
    QObject::connect(&socket, &QTcpSocket::connected,
                     [&] { socket.write(bytes.data(), qint64(bytes.size())); });
    // Collects answer bytes as they arrive, since the reply can come before the listener closes.
    QObject::connect(&socket, &QTcpSocket::readyRead,
                     [&] { answer += socket.readAll().toStdString(); });
    socket.connectToHost(address, quint16(port));
    // The listener closing the connection marks the end of the answer. 10 s is well above the 1 s
    // connection limit from shortLimits, so a request the listener never sees finish still ends
    // here.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 10000))
        << "the listener never closed the connection";
    // Picks up anything left in the socket's buffer after the last readyRead.
    answer += socket.readAll().toStdString();
    return answer;
}

// The IPv4 loopback address, 127.0.0.1.
std::string sendToListener(int port, const std::string& bytes) {
    return sendToListener(QHostAddress::LocalHost, port, bytes);
}

std::string statusLine(const std::string& answer) {
    // With no CRLF, find gives npos and the whole answer is taken; an empty answer gives "", which
    // matches rows that expect the connection closed without a reply.
    return answer.substr(0, answer.find("\r\n"));
}

// True when a TCP connection succeeds within 2 s; used to show the listener has closed after
// ending the sign-in.
bool listening(const QHostAddress& address, int port) {
    QTcpSocket socket;
    socket.connectToHost(address, quint16(port));
    return socket.waitForConnected(2000);
}

// Whether this computer can listen on ::1 on any free port; without it the IPv6 half of the
// localhost test is skipped.
bool ipv6Loopback() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHostIPv6, 0);
}

OAuthSignInLimits shortLimits() {
    OAuthSignInLimits limits;
    // One second per connection, so sockets that never finish a request are dropped quickly.
    limits.listener.connection = 1s; // the slow rows wait for it
    return limits;
}

std::string get(const std::string& target, const std::string& headers = {}) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
}

// What another program on this computer (or a web page in the browser) may
// send the listener while the user signs in. Each row answered as it says;
// the user's own redirect then signs in all the same, or the row ends the
// sign-in with the failure it gives.
TEST(RedirectListener, AnswersEveryRequestButTheRedirectAndWaitsOn) {
    // One probe: request builds the bytes from the sign-in's real state and port, and when failure
    // is set, failure and text are what the sign-in must end with.
    struct Attack {
        const char* name;
        std::function<std::string(const std::string& state, int port)> request;
        std::string answer; // its status line; empty: closed without an answer
        OAuthFailure failure = OAuthFailure::none; // none: the real redirect still signs in
        std::string text = {};
    };
    const std::string badRequest = "HTTP/1.1 400 Bad Request";
    const std::string tooLarge = "HTTP/1.1 431 Request Header Fields Too Large";
    const std::vector<Attack> attacks = {
        {"POST with our state",
         [](const std::string& s, int) {
             return "POST /?code=4/vreemd&state=" + s + " HTTP/1.1\r\nContent-Length: 0\r\n\r\n";
         },
         badRequest},
        {"HEAD with our state",
         [](const std::string& s, int) {
             return "HEAD /?code=4/vreemd&state=" + s + " HTTP/1.1\r\n\r\n";
         },
         badRequest},
        {"another path with our state",
         [](const std::string& s, int) { return get("/callback?code=4/vreemd&state=" + s); },
         badRequest},
        {"the path percent-encoded",
         [](const std::string& s, int) { return get("/%2F?code=4/vreemd&state=" + s); },
         badRequest},
        {"the whole URL as the target",
         [](const std::string& s, int port) {
             // Refused even though this absolute target names this very listener, its path and the
             // right state.
             return get("http://127.0.0.1:" + std::to_string(port) + "/?code=4/vreemd&state=" + s);
         },
         badRequest},
        {"a code without state", [](const std::string&, int) { return get("/?code=4/vreemd"); },
         badRequest},
        {"a code with another state",
         [](const std::string& s, int) {
             std::string other = s;
             // Changes the last character to 'B' if it is 'A', otherwise to 'A', so the state
             // keeps its length and differs in one place only.
             other.back() = other.back() == 'A' ? 'B' : 'A';
             return get("/?code=4/vreemd&state=" + other);
         },
         badRequest},
        {"a code with our state cut short",
         [](const std::string& s, int) { return get("/?code=4/vreemd&state=" + s.substr(1)); },
         badRequest},
        {"our state twice",
         [](const std::string& s, int) {
             // Both copies match, yet a repeated state parameter is refused rather than either one
             // being taken.
             return get("/?code=4/vreemd&state=" + s + "&state=" + s);
         },
         badRequest},
        {"two codes",
         [](const std::string& s, int) { return get("/?code=4/a&code=4/b&state=" + s); },
         badRequest},
        {"broken percent-encoding",
         [](const std::string& s, int) { return get("/?code=4/vreemd%zz&state=" + s); },
         badRequest},
        {"our state without a code", [](const std::string& s, int) { return get("/?state=" + s); },
         badRequest},
        {"an error without state",
         [](const std::string&, int) { return get("/?error=access_denied"); }, badRequest},
        {"an error with another state",
         [](const std::string&, int) { return get("/?error=access_denied&state=vreemd"); },
         badRequest},
        {"no HTTP at all", [](const std::string&, int) { return std::string("hallo\r\n\r\n"); },
         badRequest},
        {"an HTTP/2 preface",
         [](const std::string&, int) { return std::string("PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n"); },
         badRequest},
        {"a request line of 1 MiB",
         [](const std::string& s, int) {
             // 1 << 20 is 1,048,576 bytes of 'a' on the request line alone.
             return get("/?code=4/vreemd&state=" + s + "&x=" + std::string(1 << 20, 'a'));
         },
         tooLarge},
        {"headers of 9 KiB after our redirect's request line",
         [](const std::string& s, int) {
             // The request line is exactly the user's redirect, so the 431 comes from the header
             // block alone.
             return get("/?code=4/vreemd&state=" + s,
                        "X-Vulling: " + std::string(9000, 'a') + "\r\n");
         },
         tooLarge},
        {"a request that never ends",
         [](const std::string& s, int) { return "GET /?code=4/vreemd&state=" + s; }, ""},
        {"a foreign code with our state (only the browser knows it)",
         [](const std::string& s, int) { return get("/?code=4/vreemd&state=" + s); },
         "HTTP/1.1 200 OK", OAuthFailure::refused,
         "Testprovider weigert het inloggen (invalid_grant: geweigerd)"},
        {"the provider's error with our state",
         [](const std::string& s, int) {
             // The + signs decode to spaces, %22 to quotes and %0A to a line break; the expected
             // text shows the quotes and the line break gone.
             return get("/?error=invalid_scope&error_description=Dit+bereik+%22bestaat%22+niet%0A"
                        "&state=" +
                        s);
         },
         "HTTP/1.1 200 OK", OAuthFailure::refused,
         "Testprovider weigert het inloggen (invalid_scope: Dit bereik bestaat niet)"},
        {"the user's no with our state",
         [](const std::string& s, int) {
             // access_denied ends the sign-in as cancelled rather than refused, with the
             // description in brackets.
             return get("/?error=access_denied&error_description=AADSTS65004&state=" + s);
         },
         "HTTP/1.1 200 OK", OAuthFailure::cancelled,
         "Inloggen bij Testprovider is afgebroken (AADSTS65004)"},
    };
    // One provider serves every row; each row gets a fresh sign-in, and with it a fresh listener,
    // port and state.
    OAuthTestServer server;
    for (const Attack& attack : attacks) {
        SCOPED_TRACE(attack.name);
        WaitingSignIn signIn(server.provider(), shortLimits());
        ASSERT_NE(signIn.port(), 0);

        // The probe carries the real state and port, so it differs from the redirect only in what
        // the row changes.
        const std::string answer =
            sendToListener(signIn.port(), attack.request(signIn.state(), signIn.port()));

        EXPECT_EQ(statusLine(answer), attack.answer);
        EXPECT_EQ(answer.find("4/vreemd"), std::string::npos); // nothing of the request comes back
        TestBrowser browser;
        // A row without a failure must leave the sign-in waiting, so the browser's redirect
        // afterwards completes it.
        if (attack.failure == OAuthFailure::none) {
            EXPECT_FALSE(signIn.result.has_value());
            const OAuthResult result = signIn.signInInBrowser(browser);
            EXPECT_TRUE(result.ok()) << result.text;
            EXPECT_TRUE(result.tokens.accessToken.starts_with("at"));
        } else {
            // Failing rows end the sign-in by themselves, before any browser is used.
            ASSERT_TRUE(signIn.ended());
            EXPECT_EQ(signIn.result->failure, attack.failure);
            EXPECT_EQ(signIn.result->text, attack.text);
            // A refused or cancelled sign-in hands over no token.
            EXPECT_EQ(signIn.result->tokens.accessToken, "");
            // One redirect only: the listener has closed.
            EXPECT_FALSE(listening(QHostAddress::LocalHost, signIn.port()));
        }
    }
}

// Connections that say nothing fill the listener's eight places; every
// other connection waits in the system's queue until their time is up, the
// browser's too.
TEST(RedirectListener, IdleConnectionsOnlyDelayTheRealRedirect) {
    OAuthTestServer server;
    WaitingSignIn signIn(server.provider(), shortLimits());
    // Eight sockets that connect and then send nothing; with shortLimits each is dropped after
    // about a second.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 8; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QHostAddress::LocalHost, quint16(signIn.port()));
    }
    // All eight must be connected before the ninth is sent, so it arrives while they hold the
    // listener.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(idle.begin(), idle.end(), [](const auto& socket) {
                return socket->state() == QAbstractSocket::ConnectedState;
            });
        },
        5000));
    // Counts the idle sockets that have been closed so far.
    const auto dropped = [&] {
        return std::count_if(idle.begin(), idle.end(), [](const auto& socket) {
            return socket->state() == QAbstractSocket::UnconnectedState;
        });
    };

    // A ninth is taken only once one of them has gone.
    EXPECT_EQ(statusLine(sendToListener(signIn.port(), get("/?code=4/vreemd"))),
              "HTTP/1.1 400 Bad Request");
    // The ninth got its 400 only after at least one idle socket had been closed, so it waited
    // instead of being served beside them.
    EXPECT_GE(dropped(), 1);
    TestBrowser browser;
    // The browser's redirect waits in the same way and still succeeds once places free up.
    const OAuthResult result = signIn.signInInBrowser(browser);

    EXPECT_TRUE(result.ok()) << result.text;
    // Each dropped at its limit, without an answer.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(idle.begin(), idle.end(), [](const auto& socket) {
                return socket->state() == QAbstractSocket::UnconnectedState;
            });
        },
        5000));
    for (const auto& socket : idle) {
        // Dropped idle connections received no bytes at all, not even an error status.
        EXPECT_EQ(socket->readAll(), QByteArray());
    }
}

// Microsoft's rule: http://localhost with any port, on both of its
// addresses, since the browser may take either.
TEST(RedirectListener, LocalhostListensOnBothLoopbackAddresses) {
    OAuthTestServer server;
    OAuthProvider provider = server.provider();
    provider.redirect = RedirectRule::localhost;
    WaitingSignIn signIn(provider, shortLimits());
    const std::string port = std::to_string(signIn.port());

    // The '&' on both sides places redirect_uri mid-URL, and nothing follows the port, not even a
    // slash.
    EXPECT_NE(signIn.url().find("&redirect_uri=http://localhost:" + port + "&"), std::string::npos)
        << signIn.url();
    EXPECT_TRUE(listening(QHostAddress::LocalHost, signIn.port()));
    // A 400 over ::1 shows the listener itself answers there on the same port.
    if (ipv6Loopback()) {
        EXPECT_EQ(statusLine(sendToListener(QHostAddress::LocalHostIPv6, signIn.port(),
                                            get("/?code=4/vreemd"))),
                  "HTTP/1.1 400 Bad Request");
    }
    TestBrowser browser;
    const OAuthResult result = signIn.signInInBrowser(browser);
    EXPECT_TRUE(result.ok()) << result.text;
    // One "TOKEN code ok" at the test server: the browser's redirect alone was exchanged.
    EXPECT_EQ(server.count("TOKEN code ok"), 1u);
}

} // namespace
} // namespace briefels
