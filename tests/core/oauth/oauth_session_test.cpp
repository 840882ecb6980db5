/*
 * Tests the OAuth sign-in path against a local test server: PKCE pair generation, the built-in
 * provider table and its overrides from briefels.ini, the browser flow through a loopback
 * listener, token refresh, and the rules for how the token endpoint may be reached. Each flow test
 * hands an OAuthSignIn and a TestBrowser to test::signInThroughBrowser. It then checks the result,
 * the event log kept by OAuthTestServer (counted by event text such as "TOKEN code ok"), and that
 * the loopback port has closed again. Refreshes run on a separate std::thread through
 * refreshOnWorker. Server behaviour is switched between steps with command(), so the order of
 * steps inside a test matters.
 */
#include "browser_sign_in.h"
#include "files/ini_file.h"
#include "oauth/oauth_provider.h"
#include "oauth/oauth_session.h"
#include "oauth/pkce.h"
#include "oauth_test_server.h"
#include "temp_dir.h"
#include "under_wine.h"

#include <chrono>
#include <thread>

#include <QTcpSocket>

#include <gtest/gtest.h>

namespace briefels {
namespace {

using namespace std::chrono_literals;
using test::OAuthTestServer;
using test::SignInRun;
using test::TestBrowser;

TEST(Pkce, ChallengeIsTheVerifiersSha256InBase64Url) {
    // RFC 7636, appendix B.
    EXPECT_EQ(pkceChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    // Two fresh pairs are made. The checks cover the verifier's length and alphabet, a challenge
    // that matches pkceChallenge of the verifier, and two calls that do not repeat each other.
    const Pkce first = makePkce();
    const Pkce second = makePkce();
    EXPECT_EQ(first.verifier.size(), 43u);
    // The allowed set has no '=', so the verifier may carry no base64 padding and no character
    // outside the URL-safe alphabet.
    EXPECT_EQ(first.verifier.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                               "0123456789-_"),
              std::string::npos);
    EXPECT_EQ(first.challenge, pkceChallenge(first.verifier));
    // A different second verifier shows the value comes fresh from each call rather than being
    // fixed.
    EXPECT_NE(first.verifier, second.verifier);
}

TEST(OAuthProviders, KnownByIdAndByTheirSmtpServers) {
    const std::vector<OAuthProvider>& providers = builtInOAuthProviders();
    // findOAuthProvider returns a pointer into the vector, or nullptr for an id it does not know
    // (see "yahoo" below).
    const OAuthProvider* microsoft = findOAuthProvider(providers, "microsoft");
    const OAuthProvider* google = findOAuthProvider(providers, "google");
    ASSERT_NE(microsoft, nullptr);
    ASSERT_NE(google, nullptr);
    EXPECT_EQ(microsoft->scope, "https://outlook.office.com/SMTP.Send offline_access");
    EXPECT_EQ(google->scope, "https://mail.google.com/");
    for (const OAuthProvider* provider : {microsoft, google}) {
        EXPECT_TRUE(provider->authorizationUrl.starts_with("https://"));
        EXPECT_TRUE(provider->tokenUrl.starts_with("https://"));
        EXPECT_EQ(provider->smtpPort, 587);
    }
    // Server matching ignores case but needs the whole host name. A host that only begins with a
    // known server name, as on the line for gmail.com.example.org, gives nullptr.
    EXPECT_EQ(oauthProviderForServer(providers, "SMTP-Mail.Outlook.com"), microsoft);
    EXPECT_EQ(oauthProviderForServer(providers, "smtp.office365.com"), microsoft);
    EXPECT_EQ(oauthProviderForServer(providers, "smtp.gmail.com"), google);
    EXPECT_EQ(oauthProviderForServer(providers, "smtp.gmail.com.example.org"), nullptr);
    EXPECT_EQ(findOAuthProvider(providers, "yahoo"), nullptr);
}

TEST(OAuthProviders, SettingsFileOverridesTheRegistration) {
    const test::TempDir dir;
    const std::string file = dir.file("briefels.ini");
    test::writeFile(file, "[OAuth]\nmicrosoft.ClientId=0e2a-eigen\n"
                          "google.ClientId=123.apps.googleusercontent.com\n"
                          "google.ClientSecret=GOCSPX-niet-geheim\n");
    // Keys under [OAuth] of the form "<id>.ClientId" and "<id>.ClientSecret" replace the built-in
    // values per provider. A provider whose secret is not set keeps an empty one.
    const std::vector<OAuthProvider> providers = readOAuthProviders(INIFILE(file));
    EXPECT_EQ(findOAuthProvider(providers, "microsoft")->clientId, "0e2a-eigen");
    EXPECT_EQ(findOAuthProvider(providers, "microsoft")->clientSecret, "");
    EXPECT_EQ(findOAuthProvider(providers, "google")->clientId, "123.apps.googleusercontent.com");
    EXPECT_EQ(findOAuthProvider(providers, "google")->clientSecret, "GOCSPX-niet-geheim");

    // unregisteredProviderText stays empty while a client id is set. Clearing the id makes it
    // return the user-facing note, with the provider's name filled in twice.
    OAuthProvider unregistered = *findOAuthProvider(providers, "microsoft");
    EXPECT_EQ(unregisteredProviderText(unregistered), "");
    unregistered.clientId.clear();
    EXPECT_EQ(unregisteredProviderText(unregistered),
              "Deze versie van Briefels is niet bij Microsoft geregistreerd en kan daarom niet "
              "via de website van Microsoft inloggen. Waar de provider een app-wachtwoord "
              "toestaat, kies dan \"Gebruikersnaam en wachtwoord\" met een app-wachtwoord (zie "
              "Help).");
}

// Reports whether anything accepts a TCP connection on the loopback port, waiting at most 2000 ms.
// It proves the sign-in listener has closed after the flow.
bool listening(int port) {
    QTcpSocket socket;
    socket.connectToHost("127.0.0.1", quint16(port));
    return socket.waitForConnected(2000);
}

// The parameter is the client secret given to OAuthTestServer: empty for a public client, set for
// a client that has an issued secret.
class OAuthSignInTest : public ::testing::TestWithParam<std::string> {};

TEST_P(OAuthSignInTest, CodeWithPkceBuysTokensAndTheListenerCloses) {
    OAuthTestServer server("sint@example.org", GetParam());
    OAuthSignIn flow(server.provider());
    TestBrowser browser;

    // Runs the flow to its end and records the port the listener held during the browser step,
    // since listenerPort() reads 0 afterwards.
    const SignInRun run = test::signInThroughBrowser(flow, browser);

    ASSERT_TRUE(run.result.ok()) << run.result.text;
    EXPECT_TRUE(run.result.tokens.accessToken.starts_with("at"));
    EXPECT_TRUE(run.result.tokens.refreshToken.starts_with("rt"));
    EXPECT_EQ(run.result.text, "");
    // The URL opened in the browser carries the account as login_hint and a loopback redirect to
    // the listener's port with a trailing slash. The '&' on both sides makes each match a whole
    // query parameter.
    EXPECT_NE(browser.opened.find("&login_hint=sint@example.org&"), std::string::npos);
    EXPECT_NE(browser.opened.find("&redirect_uri=http://127.0.0.1:" +
                                  std::to_string(run.portWhileWaiting) + "/&"),
              std::string::npos);
    EXPECT_NE(browser.page.find("<body>Briefels heeft je aanmelding ontvangen. Je kunt dit "
                                "venster sluiten en teruggaan naar Briefels.</body>"),
              std::string::npos);
    // One code bought; Qt's network layer in the test's browser may send the
    // page's request once more after a broken connection (seen under wine).
    EXPECT_EQ(server.count("TOKEN code ok"), 1u);
    // Every event other than the single code exchange must be the approval at the authorize step,
    // so all events together number that count plus one. Any extra token request would break the
    // equality.
    EXPECT_EQ(server.count("AUTHORIZE approve") + 1, server.events().size());
    EXPECT_EQ(flow.listenerPort(), 0);
    EXPECT_FALSE(listening(run.portWhileWaiting));
}

// A public client (Microsoft) and a desktop app with its issued secret (Google).
INSTANTIATE_TEST_SUITE_P(ClientSecret, OAuthSignInTest,
                         ::testing::Values(std::string(), std::string("GOCSPX-niet-geheim")));

TEST(OAuthSignIn, EndsWithoutTokensWhenTheBrowserStepDoesNot) {
    struct Case {
        const char* name;
        std::string browser; // what the user does at the sign-in page
        bool cancelHere;     // the user stops waiting in Briefels
        OAuthFailure failure;
        std::string text;
    };
    // "never" leaves the browser step open, so only the 1500 ms sign-in limit or a cancel ends the
    // flow. A cancel while waiting must report cancelled, not timedOut, with the same text as a
    // denial.
    const std::vector<Case> cases = {
        {"denied at the page", "deny", false, OAuthFailure::cancelled,
         "Inloggen bij Testprovider is afgebroken"},
        {"never finished", "never", false, OAuthFailure::timedOut,
         "Inloggen bij Testprovider duurde te lang en is gestopt. Probeer het opnieuw."},
        {"cancelled in Briefels", "never", true, OAuthFailure::cancelled,
         "Inloggen bij Testprovider is afgebroken"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OAuthTestServer server;
        server.command("browser " + c.browser);
        OAuthSignInLimits limits;
        // A short limit keeps the timeout case fast. The check that run.took stays under 5 s shows
        // neither timeout nor cancel waits on anything longer.
        limits.signIn = 1500ms;
        OAuthSignIn flow(server.provider(), limits);
        TestBrowser browser;

        // An empty std::function means no cancel step. Otherwise the callback calls flow.cancel()
        // while the flow waits for the browser.
        const SignInRun run =
            test::signInThroughBrowser(flow, browser, c.cancelHere ? std::function<void()>([&] { flow.cancel(); })
                                               : std::function<void()>());

        EXPECT_EQ(run.result.failure, c.failure);
        EXPECT_EQ(run.result.text, c.text);
        EXPECT_EQ(run.result.tokens.accessToken, "");
        EXPECT_LT(run.took, 5s);
        // The listener did open in every case and has closed again by the end, and no code was
        // ever exchanged for tokens.
        EXPECT_NE(run.portWhileWaiting, 0);
        EXPECT_FALSE(listening(run.portWhileWaiting));
        EXPECT_EQ(server.count("TOKEN code ok"), 0u);
    }
}

// Both an empty client id and a set fault count as unregistered. The flow ends before a listener
// or a browser opens, and the result text is unregisteredProviderText, which for the broken
// provider is its fault.
TEST(OAuthSignIn, WithoutRegistrationSaysSoAndListensNowhere) {
    OAuthTestServer server;
    OAuthProvider unregistered = server.provider();
    unregistered.clientId.clear();
    OAuthProvider broken = server.provider();
    broken.fault = "De provider \"test\" in briefels.ini werkt niet: test.TokenUrl ontbreekt.";
    for (const OAuthProvider& provider : {unregistered, broken}) {
        SCOPED_TRACE(unregisteredProviderText(provider));
        OAuthSignIn flow(provider);
        TestBrowser browser;

        const SignInRun run = test::signInThroughBrowser(flow, browser);

        EXPECT_EQ(run.result.failure, OAuthFailure::unregistered);
        EXPECT_EQ(run.result.text, unregisteredProviderText(provider));
        EXPECT_EQ(run.portWhileWaiting, 0);
        EXPECT_EQ(browser.opened, "");
    }
    // The server received no request at all for either provider.
    EXPECT_TRUE(server.events().empty());
}

// The refresh runs where the program runs it: on a thread of its own.
OAuthResult refreshOnWorker(const OAuthProvider& provider, const std::string& refreshToken,
                            const std::string& trustFile = {}) {
    // The worker writes result through a reference capture, and join() finishes that write before
    // the value is returned.
    OAuthResult result;
    std::thread worker([&] {
        result = refreshOAuthTokens(provider, refreshToken, {.limit = 5s, .trustFile = trustFile});
    });
    worker.join();
    return result;
}

TEST(OAuthRefresh, NewAccessTokenOrSignInAgain) {
    OAuthTestServer server;
    OAuthSignIn flow(server.provider());
    TestBrowser browser;
    // A real sign-in first, so the refreshes below start from a refresh token the server issued.
    const OAuthTokens signedIn = test::signInThroughBrowser(flow, browser).result.tokens;
    ASSERT_FALSE(signedIn.refreshToken.empty());

    // Microsoft sends a new refresh token with every refresh.
    const OAuthResult rotated = refreshOnWorker(server.provider(), signedIn.refreshToken);
    ASSERT_TRUE(rotated.ok()) << rotated.text;
    EXPECT_NE(rotated.tokens.accessToken, signedIn.accessToken);
    EXPECT_NE(rotated.tokens.refreshToken, signedIn.refreshToken);
    EXPECT_FALSE(rotated.tokens.refreshToken.empty());

    // Google keeps the one it gave at sign-in.
    server.command("keep-refresh");
    const OAuthResult kept = refreshOnWorker(server.provider(), rotated.tokens.refreshToken);
    ASSERT_TRUE(kept.ok()) << kept.text;
    EXPECT_EQ(kept.tokens.refreshToken, rotated.tokens.refreshToken);

    // Revoked (password changed, access withdrawn): the user signs in again.
    server.command("revoke");
    // After "revoke" the refresh ends as refused, with no access token and a text telling the user
    // to sign in again. The counts below show two refreshes succeeded before it.
    const OAuthResult refused = refreshOnWorker(server.provider(), kept.tokens.refreshToken);
    EXPECT_EQ(refused.failure, OAuthFailure::refused);
    EXPECT_EQ(refused.text, "Testprovider neemt de aanmelding van Briefels niet meer aan. Log "
                            "opnieuw in via de website van Testprovider (Instellingen > SMTP)");
    EXPECT_EQ(refused.tokens.accessToken, "");
    EXPECT_EQ(server.count("TOKEN refresh ok"), 2u);
    EXPECT_EQ(server.count("TOKEN refresh refused"), 1u);
}

TEST(OAuthRefresh, NoProviderIsNoConnection) {
    OAuthProvider provider;
    {
        // The server is destroyed at the end of this scope, so the provider points at a port where
        // nothing listens. The refresh reports unreachable and names the host.
        OAuthTestServer gone;
        provider = gone.provider();
    }
    const OAuthResult result = refreshOnWorker(provider, "rt1");
    EXPECT_EQ(result.failure, OAuthFailure::unreachable);
    EXPECT_EQ(result.text, "Geen verbinding met 127.0.0.1");
}

// The token endpoint as the mail server: over TLS with a certificate the
// system (here: the test) trusts, and plain http to this computer alone.
TEST(OAuthTokenEndpoint, HttpsWithATrustedCertificate) {
    OAuthTestServer server("sint@example.org", {}, OAuthTestServer::TokenEndpoint::https);
    ASSERT_TRUE(server.provider().tokenUrl.starts_with("https://localhost:"));
    OAuthSignInLimits limits;
    // The test certificate is trusted through limits.tokenRequest.trustFile for the code exchange,
    // and through the trustFile argument for the refresh.
    limits.tokenRequest.trustFile = server.trustFile();
    OAuthSignIn flow(server.provider(), limits);
    TestBrowser browser;

    const SignInRun run = test::signInThroughBrowser(flow, browser);
    ASSERT_TRUE(run.result.ok()) << run.result.text;
    const OAuthResult refreshed =
        refreshOnWorker(server.provider(), run.result.tokens.refreshToken, server.trustFile());

    EXPECT_TRUE(refreshed.ok()) << refreshed.text;
    EXPECT_EQ(server.count("TOKEN code ok"), 1u);
    EXPECT_EQ(server.count("TOKEN refresh ok"), 1u);
}

TEST(OAuthTokenEndpoint, AnUntrustedCertificateGetsNoCode) {
    if (test::underWine()) {
        GTEST_SKIP() << "wine's Schannel trusts any certificate";
    }
    // No trust file is given here, so the certificate is refused. The code exchange and the
    // refresh both fail as unreachable with the same text, and no code is bought.
    OAuthTestServer server("sint@example.org", {}, OAuthTestServer::TokenEndpoint::https);
    OAuthSignIn flow(server.provider());
    TestBrowser browser;

    const SignInRun run = test::signInThroughBrowser(flow, browser);

    EXPECT_EQ(run.result.failure, OAuthFailure::unreachable);
    EXPECT_EQ(run.result.text, "Het certificaat van localhost is niet te vertrouwen");
    EXPECT_EQ(refreshOnWorker(server.provider(), "rt1").text, run.result.text);
    EXPECT_EQ(server.count("TOKEN code ok"), 0u);
}

TEST(OAuthTokenEndpoint, PlainHttpGoesToThisComputerAlone) {
    OAuthTestServer server;
    OAuthProvider provider = server.provider();
    provider.tokenUrl = "http://192.0.2.1/token"; // a documentation address: never reached

    // The plain-http URL is refused as unregistered rather than unreachable, before any connection
    // is tried.
    const OAuthResult result = refreshOnWorker(provider, "rt1");

    EXPECT_EQ(result.failure, OAuthFailure::unregistered);
    EXPECT_EQ(result.text, "Testprovider heeft geen versleuteld adres (https://) voor de "
                           "aanmelding: Briefels stuurt daar niets heen");
}

} // namespace
} // namespace briefels
