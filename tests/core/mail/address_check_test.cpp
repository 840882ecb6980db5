#include "mail/address_check.h"

#include <gtest/gtest.h>

namespace briefels {
namespace {

TEST(AddressCheckTest, CatchesOnlyTextsThatCannotBeAnAddress) {
    const struct {
        const char* text;
        bool doubtful;
    } cases[] = {
        {"anna@example.org", false},
        {"  anna@example.org\t", false}, // blanks around are trimmed away
        {"anna.de.vries@mail.example.org", false},
        {"a@b.c", false},
        {"\"x@y\"@example.org", false}, // the last "@" counts
        {"", false},                    // empty is for the row rules
        {"   ", false},
        {"anna.example.org", true},
        {"anna @example.org", true},
        {"anna@exam\tple.org", true},
        {"anna@localhost", true},
        {"anna.x@localhost", true}, // the dot must come after the "@"
        {"@", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isPlainlyNotAnAddress(c.text), c.doubtful) << '"' << c.text << '"';
    }
}

} // namespace
} // namespace briefels
