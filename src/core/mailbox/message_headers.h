#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace briefels {

// One field of a header block, unfolded: its name as sent, its value
// without the blanks around it.
struct HeaderField {
    std::string name;
    std::string value;
};

// The fields of a header block (RFC 5322), up to its first empty line or its
// end. A line that is no field and no continuation ends the block too: what
// follows is no header. Reads at most maxFields fields.
std::vector<HeaderField> headerFields(std::string_view block, std::size_t maxFields = 200);

// The value of the first field of that name, compared without regard to case.
std::optional<std::string> headerValue(const std::vector<HeaderField>& fields,
                                       std::string_view name);

// "multipart/report" of "Multipart/Report; report-type=delivery-status", in
// lower case; the parameter's value ("delivery-status"), unquoted, else empty.
std::string mediaType(std::string_view contentType);
std::string mediaParameter(std::string_view contentType, std::string_view name);

// The addresses (addr-spec, as written) in a field such as To or From, or in
// a report's "rfc822; jan@example.org".
std::vector<std::string> addressesIn(std::string_view value);

// The message ids ("<…@…>") that stand in the text, in order, each once.
std::vector<std::string> messageIdsIn(std::string_view text);

// The message ids on the "Message-ID:" lines of a text, such as the original
// headers a bounce quotes; unlike messageIdsIn, never an address in < >.
std::vector<std::string> quotedMessageIds(std::string_view text);

// Whether two addresses are the same, without regard to case: providers
// take "Jan@Example.org" for "jan@example.org", and so do their reports.
bool sameAddress(std::string_view a, std::string_view b);

// ASCII letters in lower case; other bytes as they are.
std::string lowerAscii(std::string_view text);

} // namespace briefels
