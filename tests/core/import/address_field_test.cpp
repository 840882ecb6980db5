/*
 * Tests addressField, which judges one contact field and gives a verdict plus the address and
 * display name to use. A "mailto:" prefix is removed regardless of case, a quoted display name may
 * hold a comma, and a quoted local part is kept whole. In a list, only the first address is
 * judged. Each kind of failure has its own verdict and leaves the address empty.
 */
#include "import/address_field.h"

#include <string_view>

#include <gtest/gtest.h>

namespace briefels {
namespace {

using Verdict = AddressField::Verdict;

// Plain addresses take a short way through the judgement; the fields beside
// them differ by one character and must take the full one.
TEST(AddressFieldTest, TakesTheFirstAddressThatCanBeSentAsWritten) {
    // One field with the verdict, address and display name it must produce.
    struct Case {
        std::string_view field;
        Verdict verdict;
        std::string_view email;
        std::string_view displayName;
    };
    const Case cases[] = {
        {"jan.smit@x.nl", Verdict::Address, "jan.smit@x.nl", ""},
        {"o'brien+lot_1{x}@mail-1.x.nl", Verdict::Address, "o'brien+lot_1{x}@mail-1.x.nl", ""},
        {"MailTo:jan@x.nl", Verdict::Address, "jan@x.nl", ""},
        {"zoë@x.nl", Verdict::Address, "zoë@x.nl", ""},
        {"\"Vries, Anna\" <anna@x.nl>", Verdict::Address, "anna@x.nl", "Vries, Anna"},
        {"anna@x.nl, bert@x.nl", Verdict::Address, "anna@x.nl", ""},
        {"anna@x.nl ::: bert@x.nl", Verdict::Address, "anna@x.nl", ""},
        {"\"ida smit\"@x.nl", Verdict::Address, "\"ida smit\"@x.nl", ""},
        {"a@b@x.nl", Verdict::BadQuotes, "", ""},
        {"@x.nl", Verdict::None, "", ""},
        {"jan@", Verdict::None, "", ""},
        {"jan", Verdict::None, "", ""},
        {"", Verdict::None, "", ""},
        {"jan smit@x.nl", Verdict::Blank, "", ""},
        {"dora@x.nl>", Verdict::AngleBracket, "", ""},
        {"jan@x.nl\x7f", Verdict::ControlChar, "", ""},
        // No mailbox as SMTP carries one, by the rule the sending keeps.
        {"jan..smit@x.nl", Verdict::Invalid, "", ""},
        {"jan@x", Verdict::Invalid, "", ""},
        {"jan@-x.nl", Verdict::Invalid, "", ""},
        {"Jan <jan..smit@x.nl>", Verdict::Invalid, "", "Jan"},
        {"jan(smit)@x.nl, bert@x.nl", Verdict::Invalid, "", ""},
    };
    for (const Case& c : cases) {
        const AddressField address = addressField(c.field);
        // The field is streamed after each check so a failure names its case.
        EXPECT_EQ(address.verdict, c.verdict) << c.field;
        EXPECT_EQ(address.email, c.email) << c.field;
        EXPECT_EQ(address.displayName, c.displayName) << c.field;
    }
}

} // namespace
} // namespace briefels
