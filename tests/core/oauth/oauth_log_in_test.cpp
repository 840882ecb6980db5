/*
 * Tests OAuthLogIn::send, which sends a letter over SMTP with a bearer token from a browser
 * sign-in. When the server refuses the access token it refreshes the token once, and it asks for a
 * new sign-in when refreshing cannot help. TokenMail connects an OAuth test provider, a mail
 * server that checks each token at the provider's introspection endpoint, and a log-in with an
 * in-memory token store, and it signs in once in its constructor. The same scenarios run against
 * the test SMTP server and, outside Windows, against Postfix with Dovecot relaying to it. Further
 * tests check which mechanism each provider row logs in with, and that a server that takes only
 * passwords never gets a token.
 */
#include "browser_sign_in.h"
#include "files/ini_file.h"
#include "letter_to_jan.h"
#include "oauth/oauth_log_in.h"
#include "oauth/token_store.h"
#include "oauth_test_server.h"
#include "smtp_test_server.h"
#include "temp_dir.h"
#ifndef _WIN32
#include "postfix_dovecot_server.h"
#endif

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

namespace briefels {
namespace {

using test::OAuthTestServer;
using test::SmtpServerOptions;
using test::SmtpTestServer;

// The account that logs in; logIns() counts a log-in as accepted only when the provider says the
// token belongs to this address.
const std::string sint = "sint@example.org";

// A provider and a mail server that takes its tokens: either the test SMTP
// server, or Postfix with Dovecot that relays to it. Sint signs in first.
class TokenMail {
public:
    // provider_ is declared before recorder_, so it already exists when recorderOptions reads its
    // introspection URL in the initializer; that declaration order must be kept. tokenOwner picks
    // the user the provider issues tokens for, and another owner's tokens are refused.
    TokenMail(bool postfix, BearerMechanism mechanism, const std::string& tokenOwner = sint)
        : recorder_(recorderOptions(postfix)) {
        provider_.command("user " + tokenOwner);
        // A copy of the recorder's connection settings; with Postfix its port, trust file and
        // reply limit are replaced.
        config_ = recorder_.config();
#ifndef _WIN32
        if (postfix) {
            postfix_ = std::make_unique<test::PostfixDovecotServer>(
                recorder_.port(), provider_.introspectionUrl(), sint, "geheim");
            config_.port = postfix_->port();
            config_.limits.trustFile = postfix_->trustFile();
            // Dovecot answers a refused log-in after a deliberate delay.
            config_.limits.reply = std::chrono::seconds(10);
        }
#endif
        OAuthProvider provider = provider_.provider();
        provider.mechanism = mechanism;
        auto store = std::make_unique<MemoryTokenStore>();
        // The raw pointer is taken before ownership moves into the log-in, so the fixture can
        // still read the stored refresh token.
        store_ = store.get();
        logIn_ = std::make_unique<OAuthLogIn>(provider, sint, std::move(store));
        OAuthSignIn signIn(provider);
        test::TestBrowser browser;
        const test::SignInRun run = test::signInThroughBrowser(signIn, browser);
        // EXPECT rather than ASSERT, because an ASSERT cannot return from a constructor; a failed
        // sign-in shows its text, and the tokens are kept anyway.
        EXPECT_TRUE(run.result.ok()) << run.result.text;
        logIn_->keep(run.result.tokens);
    }

    SmtpOutcome send() { return logIn_->send(config_, test::letterToJan()); }

    OAuthTestServer& provider() { return provider_; }
    SmtpTestServer& recorder() { return recorder_; }
    // Empty once the log-in has dropped a refused refresh token, as signInAskedAgain checks.
    std::string refreshToken() { return store_->load().text(); }

    // The log-ins the mail server saw, as "ok" or "refused": each checks
    // its token at the provider, which says whose it is, if anybody's.
    std::vector<std::string> logIns() {
        std::vector<std::string> result;
        for (const std::string& event : provider_.events()) {
            if (event.starts_with("INTROSPECT ")) {
                // An introspection event names the token's owner after "INTROSPECT ", and any
                // owner other than sint counts as refused.
                result.push_back(event == "INTROSPECT " + sint ? "ok" : "refused");
            }
        }
        return result;
    }

private:
    // Postfix relays to a recorder without log-in; the test server itself
    // takes tokens over STARTTLS and checks them at the provider.
    SmtpServerOptions recorderOptions(bool postfix) {
        SmtpServerOptions options;
        // Without Postfix, the recorder itself needs STARTTLS and a log-in, and it offers both
        // bearer mechanisms.
        if (!postfix) {
            options.tls = SmtpServerOptions::Tls::StartTls;
            options.auth = true;
            options.mechanisms = "XOAUTH2,OAUTHBEARER";
            options.introspectionUrl = provider_.introspectionUrl();
        }
        return options;
    }

    OAuthTestServer provider_;
    SmtpTestServer recorder_;
#ifndef _WIN32
    std::unique_ptr<test::PostfixDovecotServer> postfix_;
#endif
    SmtpConfig config_;
    MemoryTokenStore* store_ = nullptr; // the log-in's
    std::unique_ptr<OAuthLogIn> logIn_;
};

// The reply expected when the provider no longer refreshes the token or gives a token for the
// wrong user.
const std::string signInAgain = "Testprovider neemt de aanmelding van Briefels niet meer aan. Log "
                                "opnieuw in via de website van Testprovider (Instellingen > SMTP)";

// The first send logs in once. After "expire", the first log-in is refused, the token is refreshed
// once and the retry is accepted, which gives three introspections and a single refresh.
void tokenAcceptedOrRefreshed(bool postfix, BearerMechanism mechanism) {
    TokenMail mail(postfix, mechanism);

    const SmtpOutcome accepted = mail.send();
    EXPECT_TRUE(accepted.sent()) << accepted.reply;
    EXPECT_EQ(mail.logIns(), (std::vector<std::string>{"ok"}));

    // An hour later the access token has expired: refreshed once, then sent.
    const std::string refreshToken = mail.refreshToken();
    mail.provider().command("expire");
    const SmtpOutcome refreshed = mail.send();
    EXPECT_TRUE(refreshed.sent()) << refreshed.reply;
    EXPECT_EQ(mail.logIns(), (std::vector<std::string>{"ok", "refused", "ok"}));
    EXPECT_EQ(mail.provider().count("TOKEN refresh ok"), 1u);
    // The provider's new refresh token replaces the old one.
    EXPECT_NE(mail.refreshToken(), refreshToken);
    EXPECT_TRUE(mail.refreshToken().starts_with("rt"));

    // The two letters arrive at the recorder, directly or through Postfix.
    const std::vector<test::ReceivedMessage>& messages = mail.recorder().waitForMessages(2);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].rcptTos, (std::vector<std::string>{"jan@example.org"}));
    // Only the recorder's own log-in can be checked; with Postfix it takes the relayed mail
    // without a log-in.
    if (!postfix) {
        EXPECT_EQ(messages[1].login, sint);
        const std::string mechanismName =
            mechanism == BearerMechanism::Xoauth2 ? "XOAUTH2" : "OAUTHBEARER";
        EXPECT_TRUE(mail.recorder().waitForEvent("LOGIN ok " + mechanismName));
    }
}

void signInAskedAgain(bool postfix) {
    {
        SCOPED_TRACE("refresh refused");
        TokenMail mail(postfix, BearerMechanism::Xoauth2);
        // The access token expires and the refresh is refused, so refreshing cannot help.
        mail.provider().command("expire");
        mail.provider().command("revoke");

        const SmtpOutcome outcome = mail.send();

        EXPECT_EQ(outcome.failure, SmtpFailure::signInNeeded);
        EXPECT_EQ(outcome.reply, signInAgain);
        // The refused refresh token is removed from the store.
        EXPECT_EQ(mail.refreshToken(), "");

        // Until the user signs in again, no session is tried.
        const std::size_t logIns = mail.logIns().size();
        const SmtpOutcome again = mail.send();
        EXPECT_EQ(again.failure, SmtpFailure::signInNeeded);
        EXPECT_EQ(again.reply,
                  "Log eerst in via de website van Testprovider (Instellingen > SMTP)");
        // The second send opens no session, so the mail server checks no token, and the reply asks
        // for a first sign-in.
        EXPECT_EQ(mail.logIns().size(), logIns);
        // The refresh is tried only during the first send.
        EXPECT_EQ(mail.provider().count("TOKEN refresh refused"), 1u);
        EXPECT_EQ(mail.recorder().messages().size(), 0u);
    }
    {
        SCOPED_TRACE("another user's token");
        // The provider issues Anna's tokens while the log-in is for sint, so every token is
        // refused.
        TokenMail mail(postfix, BearerMechanism::OAuthBearer, "anna@example.org");

        const SmtpOutcome outcome = mail.send();

        EXPECT_EQ(outcome.failure, SmtpFailure::signInNeeded);
        EXPECT_EQ(outcome.reply, signInAgain);
        // Refused, refreshed once (still Anna's), refused again: no third try.
        EXPECT_EQ(mail.logIns(), (std::vector<std::string>{"refused", "refused"}));
        // One refresh and one retry, then it gives up, and no letter is sent.
        EXPECT_EQ(mail.provider().count("TOKEN refresh ok"), 1u);
        EXPECT_EQ(mail.recorder().messages().size(), 0u);
    }
}

TEST(AiosmtpdTokens, AcceptedOrRefreshedOnceWithXoauth2) {
    tokenAcceptedOrRefreshed(false, BearerMechanism::Xoauth2);
}

TEST(AiosmtpdTokens, AcceptedOrRefreshedOnceWithOAuthBearer) {
    tokenAcceptedOrRefreshed(false, BearerMechanism::OAuthBearer);
}

TEST(AiosmtpdTokens, SignInAskedAgainWhenNoTokenIsTaken) {
    signInAskedAgain(false);
}

// libcurl takes OAUTHBEARER when a server offers both mechanisms, unless
// told otherwise: each provider logs in with the mechanism of its row in the
// table, a provider of one's own with that of its definition.
TEST(AiosmtpdTokens, EachProviderLogsInWithTheMechanismOfItsRow) {
    OAuthTestServer provider;
    const test::TempDir dir;
    const std::string file = dir.file("briefels.ini");
    // Builds the INI lines that define one provider under its id, with the test provider's
    // endpoints and the test host.
    const auto definition = [&](const std::string& id) {
        return id + ".AuthorizationUrl=" + provider.provider().authorizationUrl + "\n" + id +
               ".TokenUrl=" + provider.provider().tokenUrl + "\n" + id + ".ClientId=briefels\n" +
               id + ".SmtpHosts=127.0.0.1\n";
    };
    // "bearer" names its mechanism; "standaard" names none and is expected to log in with XOAUTH2.
    test::writeFile(file, "[OAuth]\n" + definition("bearer") + "bearer.Mechanism=OAUTHBEARER\n" +
                              definition("standaard"));
    // The list holds the rows from the table, microsoft and google included, along with the two
    // defined in the file.
    const std::vector<OAuthProvider> providers = readOAuthProviders(INIFILE(file));
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"microsoft", "XOAUTH2"},
        {"google", "XOAUTH2"},
        {"bearer", "OAUTHBEARER"},
        {"standaard", "XOAUTH2"},
    };

    SmtpServerOptions options;
    options.tls = SmtpServerOptions::Tls::StartTls;
    options.auth = true;
    options.mechanisms = "XOAUTH2,OAUTHBEARER";
    options.introspectionUrl = provider.introspectionUrl();
    SmtpTestServer server(options);
    for (const auto& [id, mechanism] : rows) {
        SCOPED_TRACE(id);
        // The row as the table has it, its registration and endpoints the test's.
        OAuthProvider row = *findOAuthProvider(providers, id);
        ASSERT_EQ(row.fault, "");
        row.authorizationUrl = provider.provider().authorizationUrl;
        row.tokenUrl = provider.provider().tokenUrl;
        row.scope = provider.provider().scope;
        row.clientId = provider.provider().clientId;
        OAuthSignIn signIn(row);
        test::TestBrowser browser;
        const test::SignInRun run = test::signInThroughBrowser(signIn, browser);
        ASSERT_TRUE(run.result.ok()) << run.result.text;
        OAuthLogIn logIn(row, sint, std::make_unique<MemoryTokenStore>());
        logIn.keep(run.result.tokens);

        const SmtpOutcome outcome = logIn.send(server.config(), test::letterToJan());

        EXPECT_TRUE(outcome.sent()) << outcome.reply;
        EXPECT_TRUE(server.waitForEvent("LOGIN ok " + mechanism));
    }
    const std::vector<std::string>& events = server.events();
    // Three rows expect XOAUTH2 and one expects OAUTHBEARER, and each send logs in once.
    EXPECT_EQ(std::count(events.begin(), events.end(), "LOGIN ok XOAUTH2"), 3);
    EXPECT_EQ(std::count(events.begin(), events.end(), "LOGIN ok OAUTHBEARER"), 1);
}

// A server that offers only passwords never sees the token, and the failure
// says so rather than asking for a new sign-in.
TEST(AiosmtpdTokens, AServerWithoutTheMechanismGetsNoToken) {
    OAuthTestServer provider;
    SmtpServerOptions options;
    options.tls = SmtpServerOptions::Tls::StartTls;
    options.auth = true;
    // The server offers log-in only with this user and password.
    options.user = sint;
    options.password = "geheim";
    SmtpTestServer server(options);
    for (const BearerMechanism mechanism :
         {BearerMechanism::Xoauth2, BearerMechanism::OAuthBearer}) {
        OAuthProvider registered = provider.provider();
        registered.mechanism = mechanism;
        OAuthLogIn logIn(registered, sint, std::make_unique<MemoryTokenStore>());
        OAuthSignIn signIn(registered);
        test::TestBrowser browser;
        const test::SignInRun run = test::signInThroughBrowser(signIn, browser);
        ASSERT_TRUE(run.result.ok()) << run.result.text;
        logIn.keep(run.result.tokens);

        const SmtpOutcome outcome = logIn.send(server.config(), test::letterToJan());

        // The failure says no suitable log-in is offered, for both mechanisms, rather than asking
        // for a new sign-in.
        EXPECT_EQ(outcome.failure, SmtpFailure::noLogInOffered);
    }
    const std::vector<std::string>& events = server.events();
    // The token never reaches the server, so it is never checked at the provider, never refreshed,
    // and no message arrives.
    EXPECT_EQ(std::count(events.begin(), events.end(), "AUTH"), 0);
    EXPECT_EQ(provider.count("INTROSPECT sint@example.org"), 0u);
    EXPECT_EQ(provider.count("TOKEN refresh ok"), 0u);
    EXPECT_TRUE(server.messages().empty());
}

// Postfix and Dovecot run on Linux alone.
#ifndef _WIN32
class PostfixDovecotTokens : public ::testing::Test {
protected:
    void SetUp() override {
        // Skips the test with the reason when Postfix and Dovecot cannot be started here.
        if (!test::PostfixDovecotServer::available()) {
            GTEST_SKIP() << test::PostfixDovecotServer::unavailableReason();
        }
    }
};

TEST_F(PostfixDovecotTokens, AcceptedOrRefreshedOnceWithXoauth2) {
    tokenAcceptedOrRefreshed(true, BearerMechanism::Xoauth2);
}

TEST_F(PostfixDovecotTokens, AcceptedOrRefreshedOnceWithOAuthBearer) {
    tokenAcceptedOrRefreshed(true, BearerMechanism::OAuthBearer);
}

TEST_F(PostfixDovecotTokens, SignInAskedAgainWhenNoTokenIsTaken) {
    signInAskedAgain(true);
}
#endif

} // namespace
} // namespace briefels
