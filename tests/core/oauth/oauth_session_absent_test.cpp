#include "oauth/oauth_session.h"

#include <optional>

#include <gtest/gtest.h>

namespace briefels {
namespace {

// A copy built without Qt NetworkAuth says at once, in both ways in, that it
// cannot sign in, and listens nowhere.
TEST(OAuthSignInAbsentTest, SignInAndRefreshSayThisCopyCannotSignIn) {
    OAuthProvider provider;
    provider.id = "microsoft";
    provider.name = "Microsoft";
    provider.authorizationUrl = "https://login.example/authorize";
    provider.tokenUrl = "https://login.example/token";
    provider.clientId = "geregistreerd"; // registered: only the missing library stops it
    const std::string text =
        "Deze versie van Briefels kan niet inloggen via de website van de provider.";

    OAuthSignIn signIn(provider);
    std::optional<OAuthResult> result;
    bool browserOpened = false;
    signIn.start(
        "sint@example.org", [&](const std::string&) { browserOpened = true; },
        [&](const OAuthResult& outcome) { result = outcome; });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->failure, OAuthFailure::notBuiltIn);
    EXPECT_EQ(result->text, text);
    EXPECT_TRUE(result->tokens.accessToken.empty());
    EXPECT_FALSE(browserOpened);
    EXPECT_EQ(signIn.listenerPort(), 0);

    const OAuthResult refreshed = refreshOAuthTokens(provider, "verversing");
    EXPECT_EQ(refreshed.failure, OAuthFailure::notBuiltIn);
    EXPECT_EQ(refreshed.text, text);
    EXPECT_TRUE(refreshed.tokens.accessToken.empty());
}

} // namespace
} // namespace briefels
