/*
 * Checks that an IMAP server which verifies OAuth access tokens with a test provider admits only a
 * token that belongs to the mailbox's own user. The test starts a Postfix/Dovecot server that asks
 * the provider's introspection URL about each token, then puts one lot copy in Sint's Sent folder.
 * For each case it signs in through a test browser to get a token for a chosen owner and calls
 * tidyMailbox with that token. It then compares the failure and the Sent folder with what the case
 * expects. Finally it checks that the provider was asked about the foreign token exactly once.
 */
#include "browser_sign_in.h"
#include "mailbox/mailbox_tidy.h"
#include "oauth_test_server.h"
#include "postfix_dovecot_server.h"
#include "smtp_test_server.h"

#include <gtest/gtest.h>

namespace briefels {
namespace {

using test::MailUser;
using test::PostfixDovecotServer;

// Sint's account on the server; in this test the log-in secret is always an access token, never
// this password.
const MailUser sint{"sint@example.org", "geheim"};

// Dovecot checks the token at the provider, as Gmail and Outlook check
// theirs: the same sign-in that sends the lots takes them out of Sent.
TEST(ImapTokenLogIn, TheProvidersTokenOpensTheMailboxAndAnotherUsersDoesNot) {
    if (!PostfixDovecotServer::available()) {
        GTEST_SKIP() << PostfixDovecotServer::unavailableReason();
    }
    test::useSmtpLibrary();
    test::OAuthTestServer provider;
    test::PostfixDovecotOptions options;
    // Dovecot checks every token at this URL, so the provider's answer decides whether the log-in
    // is accepted.
    options.introspectionUrl = provider.introspectionUrl();
    options.users = {sint};
    const PostfixDovecotServer server(options);
    const std::string lot = "<lot0@example.org>";
    // Only one copy is ever added, so the order of the cases matters: the refused case must run
    // while the copy is still there, and the later successful cases find Sent already emptied by
    // OAUTHBEARER.
    server.append(sint, "Sent",
                  "From: sint@example.org\r\nTo: jan@example.org\r\nMessage-ID: " + lot +
                      "\r\n\r\nJe trekt Piet.\r\n");

    struct Case {
        const char* name;
        std::string tokenOwner;
        SmtpLogIn logIn;
        MailboxFailure failure;
    };
    // In the first case Sint logs in by name with a token the provider issued to anna, so the
    // server has to compare the token's owner with the log-in name.
    const std::vector<Case> cases = {
        {"another user's token", "anna@example.org", SmtpLogIn::Xoauth2,
         MailboxFailure::logInRefused},
        {"OAUTHBEARER", sint.address, SmtpLogIn::OAuthBearer, MailboxFailure::none},
        {"XOAUTH2", sint.address, SmtpLogIn::Xoauth2, MailboxFailure::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets whose token the next sign-in receives; the next sign-in then runs through the test
        // browser.
        provider.command("user " + c.tokenOwner);
        OAuthSignIn signIn(provider.provider());
        test::TestBrowser browser;
        const test::SignInRun run = test::signInThroughBrowser(signIn, browser);
        // The ASSERT ends the whole test if a sign-in fails, showing the provider's error text,
        // because no token means the cases that follow would prove nothing.
        ASSERT_TRUE(run.result.ok()) << run.result.text;

        ImapConfig config;
        config.host = "127.0.0.1";
        config.port = server.imapsPort();
        config.logIn = c.logIn;
        // The user name is always Sint's address, whoever owns the token.
        config.credentials = {sint.address, WipedText(run.result.tokens.accessToken)};
        config.limits.trustFile = server.trustFile();
        MailboxRequest request;
        // One lot with lot's Message-ID and jan's address as recipient, with the middle field left
        // empty.
        request.lots = {{lot, "", "jan@example.org"}};
        request.cleanSent = true;
        // A zero wait means tidyMailbox does not wait for a copy that is missing, as in the
        // XOAUTH2 case, where Sent is already empty.
        request.filingWait = std::chrono::seconds(0);

        const MailboxOutcome outcome = tidyMailbox(config, request);

        EXPECT_EQ(outcome.failure, c.failure)
            << mailboxFailureReason(outcome) << ": " << outcome.reply;
        // Sent must be empty exactly when the log-in succeeded, and left as it was when it was
        // refused.
        EXPECT_EQ(server.folder(sint, "Sent").empty(), c.failure == MailboxFailure::none);
    }
    // One introspection of anna's token shows that the refusal came from the provider's check.
    EXPECT_EQ(provider.count("INTROSPECT anna@example.org"), 1u);
}

} // namespace
} // namespace briefels
