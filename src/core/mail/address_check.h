#pragma once

#include <string>
#include <string_view>

namespace briefels {

// Whether the text is one mailbox as SMTP carries it (RFC 5321's Mailbox),
// nothing around it: a local part of atoms joined by dots, or in quotes;
// "@"; and a domain name of at least two labels (a name without a dot is no
// more than a local alias, which SMTP must not carry) or an address literal,
// "[192.0.2.1]" or "[IPv6:2001:db8::1]". Letters beyond ASCII may stand in
// the local part and the domain, in UTF-8 (RFC 6531): whether the server
// takes them is the session's to find out. The one rule for every address
// that is sent: what fails it is never sent, nor taken by the import.
bool isMailbox(std::string_view text);

// True for a text that is not empty once trimmed (blanks around are left to
// the editor, which trims them) and is no mailbox: it would not be sent.
// The empty text is left to the rules for empty cells.
bool isUnsendableAddress(const std::string& text);

} // namespace briefels
