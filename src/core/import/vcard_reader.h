#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace briefels {

// The name and the first e-mail address of one card, either empty when the
// card has none, and the line of its BEGIN:VCARD, counted from 1.
struct VCardEntry {
    int line = 0;
    std::string naam;
    std::string email;
};

// The text starts, after blank lines, with BEGIN:VCARD.
bool looksLikeVCard(std::string_view text);

// Every card of vCard 2.1, 3.0 or 4.0 text as address books export it:
// folded lines, QUOTED-PRINTABLE and BASE64 values with their CHARSET, and
// escaped commas and semicolons. The name is FN, or N when FN is empty. Each
// card goes to take as soon as it is read.
void readVCards(std::string_view text, const std::function<void(VCardEntry&)>& take);

} // namespace briefels
