/*
 * Tests which endpoint URLs are allowed and how provider definitions of the user's own are read
 * from the [OAuth] section of briefels.ini. Keys take the form "<id>.<Key>". readOAuthProviders
 * returns the built-in providers first, then one entry for each further id, each carrying either
 * an empty fault or a message that lists every problem found. A provider with a fault is not
 * registered. Its message reaches unregisteredProviderText, signInStateText and refresh results,
 * so the user sees what is wrong where they sign in.
 */
#include "files/ini_file.h"
#include "oauth/endpoint_url.h"
#include "oauth/oauth_provider.h"
#include "oauth/oauth_session.h"
#include "oauth/sign_in_texts.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace briefels {
namespace {

// https is allowed to any host, http only to this computer: any 127.x.y.z address, localhost or
// [::1], with the scheme and localhost compared without regard to case. Refused are hosts that
// only begin with a loopback name, a user name before the host (even over https), other IPv6
// addresses, other schemes, a missing scheme and the empty string.
TEST(Endpoints, HttpsOrThisComputerItself) {
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://login.example.nl/token", true},
        {"HTTPS://login.example.nl/token", true},
        {"http://127.0.0.1:8080/token", true},
        {"http://127.1.2.3/token", true},
        {"http://localhost/token", true},
        {"http://LocalHost:1/token", true},
        {"http://[::1]:8080/token", true},
        {"http://login.example.nl/token", false},
        {"http://127.0.0.1.example.nl/token", false},
        {"http://localhost.example.nl/token", false},
        {"http://127.0.0.1@login.example.nl/token", false},
        {"https://sint@login.example.nl/token", false}, // no user name before the host
        {"http://[::2]/token", false},
        {"ftp://login.example.nl/token", false},
        {"login.example.nl/token", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(allowedEndpoint(c.url), c.allowed) << c.url;
    }
}

class OwnProviders : public ::testing::Test {
protected:
    // Writes the text to briefels.ini in the fixture's temporary directory and reads the providers
    // back from it. The directory lives as long as the fixture.
    std::vector<OAuthProvider> read(const std::string& text) {
        const std::string file = dir.file("briefels.ini");
        test::writeFile(file, text);
        return readOAuthProviders(INIFILE(file));
    }

    test::TempDir dir;
};

TEST_F(OwnProviders, AreDefinedBesideTheBuiltInOnes) {
    const std::vector<OAuthProvider> providers =
        read("[OAuth]\n"
             "microsoft.ClientId=0e2a-eigen\n"
             "eigen.Naam=Eigen server\n"
             "eigen.AuthorizationUrl=https://login.example.nl/authorize?tenant=sint\n"
             "eigen.TokenUrl=https://login.example.nl/token\n"
             "eigen.Scope=smtp offline_access\n"
             "eigen.ClientId=briefels\n"
             "eigen.ClientSecret=niet-geheim\n"
             "eigen.SmtpHosts= smtp.example.nl , mail.example.nl,\n"
             "eigen.Mechanism=oauthbearer\n"
             "eigen.Redirect=localhost\n"
             "THUIS.authorizationurl=http://127.0.0.1:8080/authorize\n"
             "thuis.TokenUrl=http://localhost:8080/token\n"
             "thuis.ClientId=briefels\n"
             "thuis.SmtpHosts=127.0.0.1\n");
    // Two built-in providers plus the two own ones. The microsoft.ClientId override changes the
    // first entry and adds none.
    ASSERT_EQ(providers.size(), 4u);
    EXPECT_EQ(providers[0].id, "microsoft");
    EXPECT_EQ(providers[0].clientId, "0e2a-eigen");
    EXPECT_EQ(providers[1].id, "google");

    const OAuthProvider& eigen = providers[2];
    EXPECT_EQ(eigen.fault, "");
    EXPECT_TRUE(eigen.registered());
    EXPECT_EQ(eigen.id, "eigen");
    EXPECT_EQ(eigen.name, "Eigen server");
    EXPECT_EQ(eigen.authorizationUrl, "https://login.example.nl/authorize?tenant=sint");
    EXPECT_EQ(eigen.tokenUrl, "https://login.example.nl/token");
    EXPECT_EQ(eigen.scope, "smtp offline_access");
    EXPECT_EQ(eigen.clientId, "briefels");
    EXPECT_EQ(eigen.clientSecret, "niet-geheim");
    // SmtpHosts is split on commas, with spaces trimmed and empty items dropped, as after the
    // trailing comma here.
    EXPECT_EQ(eigen.smtpHosts, (std::vector<std::string>{"smtp.example.nl", "mail.example.nl"}));
    // The lower-case "oauthbearer" is accepted, so Mechanism values are read without regard to
    // case.
    EXPECT_EQ(eigen.mechanism, BearerMechanism::OAuthBearer);
    EXPECT_EQ(eigen.redirect, RedirectRule::localhost);

    // The least a definition needs; keys compare without regard to case.
    const OAuthProvider& thuis = providers[3];
    EXPECT_EQ(thuis.fault, "");
    // The id keeps the case of the first key that names it, "THUIS", and Naam falls back to the id
    // when it is missing. The defaults are an empty scope, Xoauth2 and a loopbackIp redirect.
    EXPECT_EQ(thuis.id, "THUIS");
    EXPECT_EQ(thuis.name, "THUIS");
    EXPECT_EQ(thuis.authorizationUrl, "http://127.0.0.1:8080/authorize");
    EXPECT_EQ(thuis.scope, "");
    EXPECT_EQ(thuis.mechanism, BearerMechanism::Xoauth2);
    EXPECT_EQ(thuis.redirect, RedirectRule::loopbackIp);

    // Server lookup runs over every listed host of every provider and ignores case, so
    // "MAIL.example.nl" finds the own provider.
    EXPECT_EQ(oauthProviderForServer(providers, "MAIL.example.nl"), &eigen);
    EXPECT_EQ(findOAuthProvider(providers, "THUIS"), &thuis);
}

TEST_F(OwnProviders, ABrokenDefinitionSaysWhatIsWrongWithIt) {
    struct Case {
        const char* definition;
        std::string fault;
    };
    // Each fault names every problem, joined by "; " and ended with a period. Missing keys come in
    // a fixed key order. Other notes: "[::1]" is refused as a Redirect though allowed as an
    // endpoint, "gogle" becomes a new provider rather than matching google, an unknown key such as
    // TokenURL2 is reported, and SmtpHosts of only commas and spaces counts as missing.
    const Case cases[] = {
        {"half.AuthorizationUrl=https://login.example.nl/authorize\nhalf.ClientId=briefels\n"
         "half.SmtpHosts=smtp.half.nl\n",
         "De provider \"half\" in briefels.ini werkt niet: half.TokenUrl ontbreekt."},
        {"open.AuthorizationUrl=http://login.example.nl/authorize\n"
         "open.TokenUrl=http://127.0.0.1.example.nl/token\nopen.ClientId=briefels\n"
         "open.SmtpHosts=smtp.open.nl\n",
         "De provider \"open\" in briefels.ini werkt niet: open.AuthorizationUrl moet met "
         "https:// beginnen (http:// alleen naar deze computer); open.TokenUrl moet met https:// "
         "beginnen (http:// alleen naar deze computer)."},
        {"fout.AuthorizationUrl=https://a.example.nl/authorize\n"
         "fout.TokenUrl=https://a.example.nl/token\nfout.ClientId=briefels\n"
         "fout.SmtpHosts=smtp.fout.nl\nfout.Mechanism=PLAIN\nfout.Redirect=[::1]\n"
         "fout.TokenURL2=https://a.example.nl/token\n",
         "De provider \"fout\" in briefels.ini werkt niet: fout.Mechanism moet XOAUTH2 of "
         "OAUTHBEARER zijn; fout.Redirect moet 127.0.0.1 of localhost zijn; fout.TokenURL2 is "
         "geen sleutel van een provider."},
        {"gogle.ClientId=123.apps.googleusercontent.com\n",
         "De provider \"gogle\" in briefels.ini werkt niet: gogle.AuthorizationUrl ontbreekt; "
         "gogle.TokenUrl ontbreekt; gogle.SmtpHosts ontbreekt."},
        {"leeg.AuthorizationUrl=https://a.example.nl/authorize\n"
         "leeg.TokenUrl=https://a.example.nl/token\nleeg.SmtpHosts= , \n",
         "De provider \"leeg\" in briefels.ini werkt niet: leeg.ClientId ontbreekt; "
         "leeg.SmtpHosts ontbreekt."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        const std::vector<OAuthProvider> providers = read(std::string("[OAuth]\n") + c.definition);
        // A broken definition is kept as a third entry after the two built-ins rather than
        // dropped, and is never registered.
        ASSERT_EQ(providers.size(), 3u);
        EXPECT_EQ(providers[2].fault, c.fault);
        EXPECT_FALSE(providers[2].registered());
        EXPECT_EQ(unregisteredProviderText(providers[2]), c.fault);
    }
}

// Where the user signs in with a broken definition, or at a server that no
// provider covers while one definition is broken: the note and the sign-in
// name it, and a stored sign-in's refresh does not go out.
TEST_F(OwnProviders, ABrokenDefinitionIsNamedWhereTheUserSignsIn) {
    // Two broken definitions: "half" lacks only TokenUrl, and "gogle" sets only ClientId.
    const std::vector<OAuthProvider> providers =
        read("[OAuth]\n"
             "half.AuthorizationUrl=https://login.example.nl/authorize\n"
             "half.ClientId=briefels\nhalf.SmtpHosts=smtp.half.nl\n"
             "gogle.ClientId=123.apps.googleusercontent.com\n");
    const std::string half = "De provider \"half\" in briefels.ini werkt niet: half.TokenUrl "
                             "ontbreekt.";
    const std::string gogle = "De provider \"gogle\" in briefels.ini werkt niet: "
                              "gogle.AuthorizationUrl ontbreekt; gogle.TokenUrl ontbreekt; "
                              "gogle.SmtpHosts ontbreekt.";

    // signInProvider picks the provider that covers the server even when it is broken, so the
    // state text is its fault. A refresh with it ends as unregistered with that same fault.
    const OAuthProvider atHalf = signInProvider(providers, {}, "smtp.half.nl");
    EXPECT_EQ(atHalf.id, "half");
    EXPECT_EQ(signInStateText(atHalf, "sint@half.nl", false), half);
    const OAuthResult refreshed = refreshOAuthTokens(atHalf, "rt-oud");
    EXPECT_EQ(refreshed.failure, OAuthFailure::unregistered);
    EXPECT_EQ(refreshed.text, half);

    // For a server that no provider covers, the text lists the fault of each broken definition,
    // one per line, in the order they were defined.
    const OAuthProvider elsewhere = signInProvider(providers, {}, "smtp.elders.nl");
    EXPECT_EQ(signInStateText(elsewhere, "sint@elders.nl", false), half + "\n" + gogle);

    // Without broken definitions the usual word stays.
    const OAuthProvider plain = signInProvider(builtInOAuthProviders(), {}, "smtp.elders.nl");
    EXPECT_EQ(signInStateText(plain, "sint@elders.nl", false),
              "Deze versie van Briefels is niet bij smtp.elders.nl geregistreerd en kan daarom "
              "niet via de website van smtp.elders.nl inloggen. Waar de provider een "
              "app-wachtwoord toestaat, kies dan \"Gebruikersnaam en wachtwoord\" met een "
              "app-wachtwoord (zie Help).");
}

} // namespace
} // namespace briefels
