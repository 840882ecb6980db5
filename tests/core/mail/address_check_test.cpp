/*
 * Checks isMailbox against a table of texts, each marked by whether it is one bare mailbox an SMTP
 * envelope can carry. The table covers plain and quoted local parts, UTF-8, domain names and
 * address literals, and texts that would add a name, a second address or a command line to the
 * envelope. A second test checks isUnsendableAddress: blanks around an address are ignored, and
 * empty or blank-only text is not reported.
 */
#include "mail/address_check.h"

#include <gtest/gtest.h>

namespace briefels {
namespace {

TEST(AddressCheckTest, OnlyOneMailboxAsSmtpCarriesItPasses) {
    // Each case pairs a text with whether isMailbox must accept it.
    const struct {
        std::string text;
        bool mailbox;
    } cases[] = {
        {"anna@example.org", true},
        {"anna.de.vries@mail.example.org", true},
        {"a@b.c", true},
        {"o'brien+sint!#$%&*/=?^_`{|}~-@example.org", true},
        {"\"ida smit\"@example.org", true},    // a quoted local part takes blanks
        {"\"x@y\"@example.org", true},         // and an "@"
        {"\"a\\\"b\\\\c\"@example.org", true}, // and, after "\", quotes and "\"
        {"\"\"@example.org", true},
        {"zoë@exämple.nl", true}, // UTF-8, for a server with SMTPUTF8
        {"jan@xn--exmple-cua.nl", true},
        {"jan@mail-1.example.org", true},
        {"jan@[192.0.2.1]", true},
        {"jan@[IPv6:2001:db8::1]", true},
        {"jan@[IPv6:2001:db8:0:0:0:0:0:1]", true},
        {"jan@[IPv6:::ffff:192.0.2.1]", true},
        // What reached the envelope as written before.
        {"Jan <evil@attacker.example>", false},
        {"<jan@example.org>", false},
        {"jan@example.org, evil@attacker.example", false},
        {"jan@example.org evil@attacker.example", false},
        {"jan@example.org>", false},
        {"jan@example.org\r\nRCPT TO:<evil@attacker.example>", false},
        {"jan@example.org> NOTIFY=NEVER", false},
        // Local parts.
        {"", false},
        {"@example.org", false},
        {".jan@example.org", false},
        {"jan.@example.org", false},
        {"jan..smit@example.org", false},
        {"jan smit@example.org", false},
        {"jan(smit)@example.org", false},
        {"jan\"smit@example.org", false},
        {"\"ida\"smit\"@example.org", false},
        {"\"ida\\\"@example.org", false}, // the last quote is escaped
        {"\"ida\tsmit\"@example.org", false},
        {"\"ida\\\x01\"@example.org", false},
        {"jan\x01@example.org", false},
        {"jan\xC2\x85@example.org", false}, // a C1 control character
        {"jan\xE9@example.org", false},     // not UTF-8
        // Domains.
        {"jan@", false},
        {"jan", false},
        {"jan@localhost", false}, // a local alias, no domain name
        {"jan@example.org.", false},
        {"jan@.example.org", false},
        {"jan@example..org", false},
        {"jan@-example.org", false},
        {"jan@example-.org", false},
        {"jan@exa_mple.org", false},
        {"jan@exam ple.org", false},
        {"jan@example.org@example.net", false},
        {"jan@[192.0.2.256]", false},
        {"jan@[192.0.2]", false},
        {"jan@[1920.0.2.1]", false},
        {"jan@[IPv6:2001:db8::1::2]", false},
        {"jan@[IPv6:1:2:3:4:5:6:7]", false},
        {"jan@[IPv6:1::2:3:4:5:6:7]", false}, // "::" stands for two groups at least
        {"jan@[IPv6:12345::1]", false},
        {"jan@[2001:db8::1]", false},
        {"jan@[tag:any]", false}, // no other kind of literal is registered
        {"jan@192.0.2.1]", false},
    };
    for (const auto& c : cases) {
        // The text is printed between quotes so that blanks, tabs or control bytes at its ends
        // show up in a failure.
        EXPECT_EQ(isMailbox(c.text), c.mailbox) << '"' << c.text << '"';
    }
}

// isUnsendableAddress trims before it checks, and treats empty or blank-only text as not
// unsendable, so an empty cell is left to the editor's own rules.
TEST(AddressCheckTest, TheEditorLeavesBlanksAroundAndEmptyCellsToItsOwnRules) {
    EXPECT_FALSE(isUnsendableAddress("  anna@example.org\t"));
    EXPECT_FALSE(isUnsendableAddress(""));
    EXPECT_FALSE(isUnsendableAddress("   "));
    // Without an "@" there is no mailbox, so this is reported.
    EXPECT_TRUE(isUnsendableAddress("anna.example.org"));
    EXPECT_TRUE(isUnsendableAddress(" Anna <anna@example.org> "));
    // Like isMailbox, this rejects a domain with no dot.
    EXPECT_TRUE(isUnsendableAddress("anna@localhost"));
}

} // namespace
} // namespace briefels
