#pragma once

#include <string_view>

namespace briefels {

// What an address column of an address book gave.
struct AddressField {
    enum class Verdict {
        Address,      // email holds one address that can be sent as written
        None,         // no address in the field at all
        ControlChar,  // a control character or a zero byte
        Blank,        // a blank outside quotes
        AngleBracket, // "<" or ">" that does not enclose the address
        BadQuotes,    // quotes that do not make a valid quoted local part
        Invalid,      // no mailbox otherwise, as "jan..smit@x.nl" or "jan@x"
    };
    Verdict verdict = Verdict::None;
    std::string_view email;       // a part of the field
    std::string_view displayName; // "Anna" of "Anna <anna@x.nl>", as written
};

// The first address in a field as address books write it: "anna@x.nl",
// "Anna <anna@x.nl>", "mailto:anna@x.nl", or several addresses separated by
// commas, semicolons, " ::: " or blanks. A quoted local part,
// "\"ida smit\"@x.nl", is one address, kept whole. An address that is not
// sent (isMailbox) is not taken: the verdict says why. The views point into
// the field.
AddressField addressField(std::string_view field);

} // namespace briefels
