#pragma once

#include <string>

namespace briefels {

// True for a text that cannot be an e-mail address at all: no "@", a blank
// inside, or no dot after the "@". Leading and trailing blanks are ignored, and
// an empty text is left to the rules for empty cells. Anything else passes: the
// check only catches typing slips, it does not judge addresses.
bool isPlainlyNotAnAddress(const std::string& text);

} // namespace briefels
