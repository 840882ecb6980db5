/*
 * Tests the three sources of SMTP settings for an address: the built-in provider table, DNS SRV
 * records for the submission service, and autoconfiguration files. Helpers assemble DNS answers
 * byte by byte in wire format, so parseSrvAnswer can be fed ordered, truncated, refusing and
 * looping replies. lookUpSettings runs through LookupServices with a fake resolver and a fake
 * fetch that record what they are asked. This shows the table is tried first, then DNS, then the
 * file, and that malformed domains reach neither. The last test checks when a found server counts
 * as foreign to the address's domain, and the question asked then.
 */
#include "lookup/lookup_texts.h"
#include "lookup/mail_providers.h"
#include "lookup/settings_lookup.h"
#include "lookup/srv_lookup.h"

#include <set>

#include <gtest/gtest.h>

namespace briefels {
namespace {

using Bytes = std::vector<unsigned char>;

// Appends value as two bytes, high byte first as DNS sends them: 0x1234 gives 0x12 then 0x34.
void put16(Bytes& bytes, int value) {
    bytes.push_back(static_cast<unsigned char>(value >> 8));
    bytes.push_back(static_cast<unsigned char>(value & 0xff));
}

// Writes name as DNS labels, each led by its length, and ends with a zero byte. For example,
// voorbeeld.nl gives 9, the nine letters, 2, nl, 0, and an empty name gives only the zero of the
// root.
void putName(Bytes& bytes, const std::string& name) {
    std::size_t start = 0;
    while (start < name.size()) {
        const std::size_t dot = std::min(name.find('.', start), name.size());
        bytes.push_back(static_cast<unsigned char>(dot - start));
        bytes.insert(bytes.end(), name.begin() + long(start), name.begin() + long(dot));
        start = dot + 1;
    }
    bytes.push_back(0);
}

struct Record {
    int priority, weight, port;
    std::string target;
    // 33 is the SRV record type. Any other type, such as 5 in the tests, gets only the target name
    // as its data.
    int type = 33; // SRV
};

// A DNS answer as it comes over the wire, its records' names compressed to
// the question as servers do.
Bytes dnsAnswer(const std::string& question, const std::vector<Record>& records, int rcode = 0) {
    Bytes bytes;
    // Twelve header bytes: id, flags, then counts of one question, the records, and no authority
    // or additional records.
    put16(bytes, 0x1234);        // id
    // rcode fills the low bits of the flags, and the default 0 means no error.
    put16(bytes, 0x8180 | rcode); // a response, recursion wanted and available
    put16(bytes, 1);
    put16(bytes, static_cast<int>(records.size()));
    put16(bytes, 0);
    put16(bytes, 0);
    putName(bytes, question);
    put16(bytes, 33);
    put16(bytes, 1);
    for (const Record& record : records) {
        // A byte pair with the two top bits set is a pointer. 0xc00c points at offset 12, where
        // the question's name starts right after the header.
        put16(bytes, 0xc00c); // the question's name
        put16(bytes, record.type);
        put16(bytes, 1);
        put16(bytes, 0);
        put16(bytes, 3600);
        Bytes data;
        if (record.type == 33) {
            put16(data, record.priority);
            put16(data, record.weight);
            put16(data, record.port);
        }
        putName(data, record.target);
        put16(bytes, static_cast<int>(data.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
    }
    return bytes;
}

TEST(MailProvidersTest, EveryAddressDomainBelongsToOneProviderAndIsFoundInAnyCase) {
    std::set<std::string_view> seen;
    for (const MailProvider& provider : mailProviders()) {
        for (const std::string_view domain : provider.domains) {
            // insert fails on a domain seen before, so a domain listed under two providers fails
            // here.
            EXPECT_TRUE(seen.insert(domain).second) << domain;
            EXPECT_EQ(providerForAddress("sint@" + std::string(domain)), &provider);
        }
        // A provider logs in with OAuth2 exactly when it names an OAuth provider.
        EXPECT_EQ(provider.login == LoginKind::OAuth2, !provider.oauthProvider.empty())
            << provider.name;
    }
    const MailProvider* hotmail = providerForAddress("Sint.Nicolaas@HOTMAIL.NL");
    ASSERT_NE(hotmail, nullptr);
    EXPECT_EQ(hotmail->server, "smtp-mail.outlook.com");
    EXPECT_EQ(hotmail->login, LoginKind::OAuth2);
    EXPECT_EQ(hotmail->oauthProvider, "microsoft");
    // Only the part after the last "@" counts, and only as a whole.
    EXPECT_EQ(providerForAddress("\"gmail.com@\"@voorbeeld.nl"), nullptr);
    EXPECT_EQ(providerForAddress("sint@nietgmail.com"), nullptr);
    EXPECT_EQ(providerForAddress("sint@gmail.com.voorbeeld.nl"), nullptr);
    EXPECT_EQ(providerForAddress("gmail.com"), nullptr);

    // Server names match regardless of case and of a trailing dot.
    const MailProvider* work = providerForServer("SMTP.office365.com.");
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(work->name, "Microsoft 365");
    EXPECT_EQ(providerForServer("127.0.0.1"), nullptr); // any local server, not just Bridge
}

TEST(SrvLookupTest, TargetsComeInOrderOfPriorityThenWeight) {
    const std::string name = "_submission._tcp.voorbeeld.nl";
    const Bytes answer = dnsAnswer(name, {{20, 0, 587, "reserve.voorbeeld.nl"},
                                          {10, 5, 2525, "licht.voorbeeld.nl"},
                                          {0, 0, 0, "alias.voorbeeld.nl", 5}, // a CNAME
                                          {10, 60, 587, "zwaar.voorbeeld.nl"}});
    // Lower priority comes first; within priority 10, weight 60 comes before 5. The CNAME record
    // is skipped, leaving three targets.
    const std::vector<SrvTarget> targets = parseSrvAnswer(answer);
    ASSERT_EQ(targets.size(), 3u);
    EXPECT_EQ(targets[0].host, "zwaar.voorbeeld.nl");
    EXPECT_EQ(targets[0].port, 587);
    EXPECT_EQ(targets[1].host, "licht.voorbeeld.nl");
    EXPECT_EQ(targets[1].port, 2525);
    EXPECT_EQ(targets[2].host, "reserve.voorbeeld.nl");
    EXPECT_EQ(targets[2].priority, 20);
}

TEST(SrvLookupTest, DamagedOrRefusingAnswersGiveNoTarget) {
    const std::string name = "_submission._tcp.voorbeeld.nl";
    const Bytes good = dnsAnswer(name, {{0, 1, 587, "smtp.voorbeeld.nl"}});
    ASSERT_EQ(parseSrvAnswer(good).size(), 1u);
    // Every cut short of the whole answer, down to zero bytes, must give nothing rather than a
    // partial target.
    for (std::size_t length = 0; length < good.size(); ++length) {
        const Bytes cut(good.begin(), good.begin() + long(length));
        EXPECT_TRUE(parseSrvAnswer(cut).empty()) << "cut at " << length;
    }
    EXPECT_TRUE(parseSrvAnswer(dnsAnswer(name, {{0, 0, 0, ""}})).empty()); // "." says: none here
    // A nonzero response code discards even a well-formed record.
    EXPECT_TRUE(parseSrvAnswer(dnsAnswer(name, {{0, 1, 587, "smtp.voorbeeld.nl"}}, 3)).empty());
    EXPECT_TRUE(parseSrvAnswer(dnsAnswer(name, {})).empty());

    // A target whose compression pointer leads back to itself never ends.
    Bytes looping = dnsAnswer(name, {{0, 1, 587, ""}});
    // With an empty target, the record data is priority, weight, port and this one zero byte.
    // These seven bytes begin right after the two-byte data length.
    const std::size_t target = looping.size() - 1; // the root label that ends it
    // The pointer's offset must fit in the single byte after 0xc0.
    ASSERT_LT(target, 0x100u);
    // target - 7 is the low byte of that data length, grown by one for the pointer's extra byte.
    looping[target - 7] += 1; // one byte more of record data
    looping[target] = 0xc0;
    // The root label becomes a pointer whose offset is its own position, so following it never
    // reaches an end.
    looping.push_back(static_cast<unsigned char>(target));
    EXPECT_TRUE(parseSrvAnswer(looping).empty());
    Bytes pointing = looping;
    // Offset 12 is the question's name, an ordinary target, so the host comes out as that name.
    pointing.back() = 12; // to the question's name instead: a target like any other
    const std::vector<SrvTarget> targets = parseSrvAnswer(pointing);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].host, name);
}

TEST(SettingsLookupTest, TheTableFirstThenDnsWhichKnowsWorkAccountsToo) {
    std::vector<std::string> asked;
    const auto answers = [&](const std::string& name) -> std::optional<Bytes> {
        asked.push_back(name);
        if (name == "_submission._tcp.familie.nl") {
            return dnsAnswer(name, {{0, 1, 465, "mail.familie.nl"}});
        }
        if (name == "_submission._tcp.bedrijf.nl") {
            return dnsAnswer(name, {{0, 1, 587, "smtp.office365.com"}});
        }
        return std::nullopt;
    };
    int fetched = 0;
    const LookupServices services{.resolver = answers, .autoconfig = [&](const std::string&) {
                                      ++fetched;
                                      return std::optional<std::string>();
                                  }};

    const std::optional<FoundSettings> gmail = lookUpSettings("sint@gmail.com", services);
    ASSERT_TRUE(gmail);
    EXPECT_EQ(gmail->server, "smtp.gmail.com");
    EXPECT_EQ(gmail->port, 587);
    EXPECT_EQ(gmail->source, SettingsSource::ProviderTable);
    // gmail.com is in the table, so no DNS question was asked.
    EXPECT_TRUE(asked.empty());

    const std::optional<FoundSettings> family = lookUpSettings("sint@familie.nl", services);
    ASSERT_TRUE(family);
    EXPECT_EQ(family->server, "mail.familie.nl");
    EXPECT_EQ(family->port, 465);
    EXPECT_EQ(family->tls, TlsMode::Implicit);
    EXPECT_EQ(family->login, LoginKind::Password);
    EXPECT_EQ(family->source, SettingsSource::DnsSrv);

    const std::optional<FoundSettings> work = lookUpSettings("sint@bedrijf.nl", services);
    ASSERT_TRUE(work);
    // The SRV target is a known provider's server, so that provider's OAuth2 login is taken. DNS
    // answered, so no autoconfiguration file was fetched.
    EXPECT_EQ(work->login, LoginKind::OAuth2);
    EXPECT_EQ(work->oauthProvider, "microsoft");
    EXPECT_EQ(fetched, 0);

    EXPECT_EQ(lookUpSettings("sint@onbekend.nl", services), std::nullopt);
    // Neither the table nor DNS knows onbekend.nl, so the file is fetched once and gives nothing.
    EXPECT_EQ(fetched, 1);
    // Not a domain to put into a DNS name or a web address: nobody is asked.
    asked.clear();
    // No @, an empty domain, a slash, a space or a leading empty label: none of these reaches the
    // resolver or the fetch.
    for (const char* address : {"sint", "sint@", "sint@a/b.nl", "sint@a b.nl", "sint@.nl"}) {
        EXPECT_EQ(lookUpSettings(address, services), std::nullopt) << address;
    }
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(fetched, 1);
}

// What DNS or an autoconfiguration file names is taken without asking only
// inside the address's own domain, or where it is a known provider's server.
TEST(SettingsLookupTest, AServerOutsideTheDomainIsAskedFor) {
    // A DNS or file result is foreign unless its server is the domain itself, a name under it at a
    // dot, or a table provider's server; case and a trailing dot do not matter. A look-alike
    // without the dot, the parent domain and an IP address are foreign. The one table result here
    // is not foreign even though its server lies outside the domain.
    const std::string address = "sint@familie-jansen.nl";
    const struct {
        const char* server;
        SettingsSource source;
        bool foreign;
    } cases[] = {
        {"familie-jansen.nl", SettingsSource::DnsSrv, false},
        {"smtp.familie-jansen.nl", SettingsSource::DnsSrv, false},
        {"SMTP.Familie-Jansen.NL.", SettingsSource::DnsSrv, false}, // as DNS may spell it
        {"mail.eu.familie-jansen.nl", SettingsSource::Autoconfig, false},
        {"smtp.office365.com", SettingsSource::DnsSrv, false}, // a provider of the table
        {"smtp.gmail.com", SettingsSource::Autoconfig, false},
        {"smtp.attacker.example", SettingsSource::DnsSrv, true},
        {"smtp.attacker.example", SettingsSource::Autoconfig, true},
        {"smtpfamilie-jansen.nl", SettingsSource::DnsSrv, true},
        {"familie-jansen.nl.attacker.example", SettingsSource::DnsSrv, true},
        {"jansen.nl", SettingsSource::DnsSrv, true}, // the parent is another's
        {"127.0.0.1", SettingsSource::DnsSrv, true},
        {"smtp.hoster.example", SettingsSource::ProviderTable, false},
    };
    for (const auto& c : cases) {
        FoundSettings found;
        found.server = c.server;
        found.source = c.source;
        EXPECT_EQ(isForeignServer(address, found), c.foreign) << c.server;
    }
    FoundSettings attacker;
    attacker.server = "smtp.attacker.example";
    attacker.source = SettingsSource::DnsSrv;
    // The question names the server, and the domain in lower case, whatever case the address used.
    EXPECT_EQ(foreignServerQuestion("Sint@Familie-Jansen.nl", attacker),
              "De server smtp.attacker.example hoort niet bij familie-jansen.nl. Toch gebruiken?");
}

} // namespace
} // namespace briefels
