#pragma once

#include "mailbox/imap_reader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace briefels {

// One item of an IMAP response: an atom ("UID", "\Sent", "BODY[1]<0>"), a
// string (quoted or a literal, its bytes as sent), NIL, or a list in parentheses.
struct ImapValue {
    enum class Kind { atom, string, nil, list };

    Kind kind = Kind::atom;
    std::string text;             // of an atom or a string
    std::vector<ImapValue> items; // of a list

    bool isAtom(std::string_view name) const; // compared without regard to case
    // The text of an atom or a string; empty for NIL and lists.
    const std::string& textOrEmpty() const;
};

// A response read into its parts. Status responses ("a1 OK …", "* NO …",
// "* BYE …") have a status and perhaps a code; data responses ("* LIST …",
// "* 12 FETCH (…)") a name, the number before it where there is one, and
// their values. "+ …" asks the client to go on.
struct ImapResponse {
    std::string tag;    // "*", "+" or the command's tag
    std::string status; // "OK", "NO", "BAD", "BYE" or "PREAUTH", upper case; empty for data
    std::string code;   // the response code between [ ], as sent: "COPYUID 38 7:9 101:103"
    std::string text;   // the human text, cut short, control characters blanked
    std::string name;   // of data: "CAPABILITY", "LIST", "SEARCH", "FETCH", upper case
    std::optional<std::uint32_t> number; // "* 12 FETCH": 12
    std::vector<ImapValue> values;       // of data, after its name

    bool untagged() const { return tag == "*"; }
};

// Lists nest at most this deep: a BODYSTRUCTURE needs some levels, a server
// that sends a thousand opening parentheses gets no deeper.
inline constexpr int imapNestingLimit = 40;

// The response read into its parts; nullopt for one that is cut or against
// the grammar, of which nothing can be trusted.
std::optional<ImapResponse> parseImapResponse(const ImapRawResponse& raw);

// An IMAP number (nz-number or number, 32 bits); nullopt for anything else.
std::optional<std::uint32_t> imapNumber(std::string_view text);

// The argument as an IMAP quoted string; nullopt when it cannot be one (a
// line end, NUL or a byte beyond ASCII), so that no argument can end the
// command early or start one of its own.
std::optional<std::string> imapQuoted(std::string_view text);

} // namespace briefels
