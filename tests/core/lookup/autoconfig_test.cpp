/*
 * Tests parseAutoconfig, which picks SMTP settings out of an autoconfiguration XML file, and
 * fetchAutoconfig, which downloads that file over HTTPS from a local server run as a Python
 * script. The parser takes the first outgoing SMTP server that uses TLS, derives the login kind
 * from its authentication entries, and refuses files without a usable server. The fetch tests
 * point each request at the local server and trust only its test certificate, then check which
 * answers give no file. The last test runs lookUpSettings end to end with a resolver that knows
 * nothing.
 */
#include "lookup/autoconfig.h"
#include "linux_process.h"
#include "lookup/settings_lookup.h"
#include "mail/smtp_library.h"
#include "temp_dir.h"
#include "test_certificate.h"
#include "under_wine.h"

#include <QDeadlineTimer>

#include <gtest/gtest.h>

namespace briefels {
namespace {

// As providers publish it: an IMAP server first, a plain server before the TLS ones.
const std::string exampleFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<clientConfig version="1.1">
  <emailProvider id="voorbeeld.nl">
    <domain>voorbeeld.nl</domain>
    <displayName>Voorbeeld Mail</displayName>
    <incomingServer type="imap">
      <hostname>imap.voorbeeld.nl</hostname>
      <port>993</port>
      <socketType>SSL</socketType>
      <authentication>password-cleartext</authentication>
    </incomingServer>
    <outgoingServer type="smtp">
      <hostname>plain.voorbeeld.nl</hostname>
      <port>25</port>
      <socketType>plain</socketType>
      <authentication>password-cleartext</authentication>
    </outgoingServer>
    <outgoingServer type="smtp">
      <hostname>smtp.voorbeeld.nl</hostname>
      <port>465</port>
      <socketType>SSL</socketType>
      <authentication>password-encrypted</authentication>
      <username>%EMAILADDRESS%</username>
    </outgoingServer>
  </emailProvider>
</clientConfig>
)";

// Wraps one outgoing SMTP server in a minimal clientConfig. The authentication text is spliced in
// as raw XML, so a case can give none, one or several elements.
std::string outgoing(const std::string& host, const std::string& port,
                     const std::string& socketType, const std::string& authentication) {
    return "<clientConfig><emailProvider><outgoingServer type=\"smtp\"><hostname>" + host +
           "</hostname><port>" + port + "</port><socketType>" + socketType +
           "</socketType>" + authentication + "</outgoingServer></emailProvider></clientConfig>";
}

TEST(AutoconfigParserTest, TakesTheFirstSmtpServerWithTls) {
    const std::optional<FoundSettings> found = parseAutoconfig(exampleFile);
    ASSERT_TRUE(found);
    // The plain server on port 25 comes first but is skipped. SSL maps to implicit TLS, and
    // password-encrypted still counts as a password login.
    EXPECT_EQ(found->server, "smtp.voorbeeld.nl");
    EXPECT_EQ(found->port, 465);
    EXPECT_EQ(found->tls, TlsMode::Implicit);
    EXPECT_EQ(found->login, LoginKind::Password);
    EXPECT_EQ(found->source, SettingsSource::Autoconfig);
}

TEST(AutoconfigParserTest, LogInKindAndRefusedFiles) {
    const std::string password = "<authentication>password-cleartext</authentication>";
    const std::string oauth = "<authentication>OAuth2</authentication>";
    const std::string none = "<authentication>none</authentication>";
    struct Case {
        std::string xml;
        std::optional<LoginKind> login; // nothing: the file gives no server
        std::string oauthProvider;
    };
    // STARTTLS gives TlsMode::StartTls. OAuth2 wins only for a server of a known provider;
    // otherwise a file offering only OAuth2 falls back to a password. A plain socket, a
    // placeholder host, a port above 65535, XML cut off after 60 characters, an HTML page and
    // empty text give no settings.
    const Case cases[] = {
        {outgoing("smtp.voorbeeld.nl", "587", "STARTTLS", password), LoginKind::Password, ""},
        {outgoing("smtp.voorbeeld.nl", "587", "STARTTLS", none), LoginKind::None, ""},
        // Signing in works only with a provider Briefels knows.
        {outgoing("smtp.office365.com", "587", "STARTTLS", oauth + password), LoginKind::OAuth2,
         "microsoft"},
        {outgoing("smtp.voorbeeld.nl", "587", "STARTTLS", oauth), LoginKind::Password, ""},
        {outgoing("smtp.voorbeeld.nl", "25", "plain", password), std::nullopt, ""},
        {outgoing("%EMAILDOMAIN%", "587", "STARTTLS", password), std::nullopt, ""},
        {outgoing("smtp.voorbeeld.nl", "70000", "STARTTLS", password), std::nullopt, ""},
        {outgoing("smtp.voorbeeld.nl", "587", "STARTTLS", password).substr(0, 60), std::nullopt, ""},
        {"<html><body>Niet gevonden</body></html>", std::nullopt, ""},
        {"", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        const std::optional<FoundSettings> found = parseAutoconfig(c.xml);
        // An ASSERT here ends the whole test rather than only this case, and it keeps the checks
        // below from reading an empty optional.
        ASSERT_EQ(found.has_value(), c.login.has_value());
        if (found) {
            EXPECT_EQ(found->login, *c.login);
            EXPECT_EQ(found->oauthProvider, c.oauthProvider);
            EXPECT_EQ(found->tls, TlsMode::StartTls);
        }
    }
}

// A real HTTPS server on 127.0.0.1 that answers for autoconfig.<domain>; the
// client is sent there by libcurl's connect-to and trusts its certificate only.
class AutoconfigFetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string certificate = dir.file("server.pem");
        const std::string key = dir.file("server.key");
        // One certificate names every test domain, so the host name check passes for each of them.
        test::makeTestCertificate("autoconfig.good.example",
                                  "DNS:autoconfig.good.example,DNS:autoconfig.large.example,"
                                  "DNS:autoconfig.plain.example,DNS:autoconfig.missing.example",
                                  key, certificate);
        const std::string file = dir.file("config-v1.1.xml");
        test::writeFile(file, exampleFile);

        // The script is handed the file to serve, and its first output line must be PORT followed
        // by the port it listens on.
        server.start("/usr/bin/python3", {BRIEFELS_HTTPS_TEST_SERVER_SCRIPT, "--certificate",
                                          certificate, "--key", key, "--file", file});
        // The line may come in pieces (with PYTHONUNBUFFERED one write a word).
        const QDeadlineTimer deadline(15000);
        // The deadline spans the whole loop, since remainingTime shrinks with each wait. The loop
        // ends at a complete line, or when a wait fails or runs out.
        while (!server.canReadLine() && server.waitForReadyRead(int(deadline.remainingTime()))) {
        }
        ASSERT_TRUE(server.canReadLine());
        const std::string line = server.readLine();
        ASSERT_TRUE(line.starts_with("PORT ")) << line;
        options.trustFile = certificate;
        options.connectTo = "::127.0.0.1:" + line.substr(5);
        options.timeoutSeconds = 5;
    }


    // Members are destroyed in reverse order, so server goes before dir and library last.
    SmtpLibrary library;
    test::TempDir dir;
    test::LinuxProcess server;
    AutoconfigOptions options;
};

TEST_F(AutoconfigFetchTest, FetchesTheFileOverHttpsOnly) {
    EXPECT_EQ(fetchAutoconfig("good.example", options), exampleFile);
    EXPECT_EQ(fetchAutoconfig("missing.example", options), std::nullopt); // 404
    // large.example is refused like the 404 and the redirect to plain http. Only good.example
    // returns the file, byte for byte.
    EXPECT_EQ(fetchAutoconfig("large.example", options), std::nullopt);
    EXPECT_EQ(fetchAutoconfig("plain.example", options), std::nullopt); // redirect to http://
}

TEST_F(AutoconfigFetchTest, AServerItCannotTrustGivesNoFile) {
    if (test::underWine()) {
        GTEST_SKIP() << "wine's Schannel trusts a certificate no authority signed; Windows does not";
    }
    AutoconfigOptions untrusted = options;
    // Without the trust file, the test certificate has nothing to chain to, so the fetch refuses
    // the connection.
    untrusted.trustFile.clear();
    EXPECT_EQ(fetchAutoconfig("good.example", untrusted), std::nullopt);
}

TEST_F(AutoconfigFetchTest, TheLookupEndsAtTheFileWhenDnsKnowsNothing) {
    std::vector<std::string> asked;
    const LookupServices services{
        .resolver =
            [&](const std::string& name) {
                asked.push_back(name);
                return std::optional<std::vector<unsigned char>>();
            },
        .autoconfig = [&](const std::string& domain) { return fetchAutoconfig(domain, options); },
    };
    // The domain is lower-cased before use. Only the SRV name is asked, DNS gives nothing, and the
    // lookup goes on to the autoconfiguration file.
    const std::optional<FoundSettings> found = lookUpSettings("Sint@Good.Example", services);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->server, "smtp.voorbeeld.nl");
    EXPECT_EQ(found->source, SettingsSource::Autoconfig);
    EXPECT_EQ(asked, std::vector<std::string>{"_submission._tcp.good.example"});
    // When the file cannot be fetched either, the lookup gives nothing.
    EXPECT_EQ(lookUpSettings("sint@missing.example", services), std::nullopt);
}

} // namespace
} // namespace briefels
