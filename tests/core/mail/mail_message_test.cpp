/*
 * Checks that MailAddress::SetText splits typed text into Name and Address, and that
 * MailMessage::Clear resets the sender, the recipients, the subject and the body.
 */
#include "mail/mail_message.h"

#include <gtest/gtest.h>

namespace briefels {
namespace {

// Quotes around a name are removed and backslash escapes inside them are undone. Blanks inside the
// angle brackets are trimmed. A bare address or "<...>" gives an empty name, and "<>" gives an
// empty address.
TEST(MailAddressTest, TextIsTakenApartIntoNameAndAddress) {
    struct Case {
        const char* text;
        const char* name;
        const char* address;
    };
    const Case cases[] = {
        {"Sint <sint@example.org>", "Sint", "sint@example.org"},
        {"Test Sint <sint@example.org>", "Test Sint", "sint@example.org"},
        {"Sint < sint@example.org >", "Sint", "sint@example.org"}, // an untrimmed reply address
        {"\"Jansen, Piet\" <piet@example.org>", "Jansen, Piet", "piet@example.org"},
        {"\"Piet \\\"de\\\" Jansen\" <piet@example.org>", "Piet \"de\" Jansen", "piet@example.org"},
        {"<piet@example.org>", "", "piet@example.org"},
        {"piet@example.org", "", "piet@example.org"},
        {"Sint <>", "Sint", ""},
        {"Zoë <zoë@example.org>", "Zoë", "zoë@example.org"},
    };
    for (const Case& c : cases) {
        MailAddress address;
        // A name is set first, so each case shows that SetText overwrites it, also with an empty
        // name.
        address.Name = "oud";
        address.SetText(c.text);
        EXPECT_EQ(address.Name, c.name) << c.text;
        EXPECT_EQ(address.Address, c.address) << c.text;
    }
}

TEST(MailMessageTest, ClearEmptiesEverything) {
    MailMessage message;
    message.From.SetText("Sint <sint@example.org>");
    // Add returns a reference to the new recipient, which is filled in place.
    message.Recipients.Add().Address = "jan@example.org";
    message.Recipients.Add().Address = "piet@example.org";
    message.Subject = "Onderwerp";
    message.Body = {"regel"};

    message.Clear();

    EXPECT_EQ(message.From.Name, "");
    EXPECT_EQ(message.From.Address, "");
    EXPECT_EQ(message.Recipients.Count(), 0u);
    EXPECT_EQ(message.Subject, "");
    EXPECT_TRUE(message.Body.empty());
}

} // namespace
} // namespace briefels
