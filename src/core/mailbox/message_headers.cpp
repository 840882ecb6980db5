/*
 * Small tolerant parsers for the header text of messages and delivery reports: splitting a header
 * block into unfolded fields, finding a field by name without regard to case, taking the media
 * type and one parameter from a Content-Type value, and finding addresses and message ids in free
 * text. Case is folded by lowerAscii for ASCII only, so bytes from 0x80 up pass unchanged.
 * Malformed input ends a scan early or gives fewer results; nothing throws.
 */
#include "mailbox/message_headers.h"

#include <algorithm>
#include <cctype>

namespace briefels {

namespace {

// Strips space, tab, CR and LF from both ends; an all-blank view becomes empty.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' ||
                             text.front() == '\n')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

bool isFieldNameCharacter(char c) {
    // Printable ASCII but the colon, as a field name allows; a space before the colon therefore
    // makes the line no field.
    return c > 0x20 && c < 0x7F && c != ':';
}

// Letters, digits and the signs an address may hold outside quotes.
bool isAddressCharacter(char c) {
    // Bytes from 0x80 up count, so UTF-8 addresses stay whole; '@' counts too, and the callers
    // stop at it themselves.
    return std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80 ||
           std::string_view("!#$%&'*+-/=?^_`{|}~.@").find(c) != std::string_view::npos;
}

} // namespace

std::string lowerAscii(std::string_view text) {
    std::string result(text);
    // Only bytes below 0x80 go through tolower, so UTF-8 sequences are never altered, whatever the
    // C locale.
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return c < 0x80 ? char(std::tolower(c)) : char(c); });
    return result;
}

std::vector<HeaderField> headerFields(std::string_view block, std::size_t maxFields) {
    std::vector<HeaderField> fields;
    while (!block.empty()) {
        // The last line may lack a newline; then end is the block's size and the whole rest is one
        // line.
        const std::size_t end = std::min(block.find('\n'), block.size());
        std::string_view line = block.substr(0, end);
        block.remove_prefix(std::min(end + 1, block.size()));
        // Both CRLF and bare LF line ends are accepted.
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            break;
        }
        // A continuation before any field means the block does not start with a header, so nothing
        // is read.
        if (line.front() == ' ' || line.front() == '\t') {
            if (fields.empty()) {
                break;
            }
            // A folded line is joined with one space after trimming it: "Subject: a" then "  b"
            // gives "a b".
            fields.back().value += ' ';
            fields.back().value += trimmed(line);
            continue;
        }
        const std::size_t colon = line.find(':');
        if (colon == 0 || colon == std::string_view::npos ||
            !std::all_of(line.begin(), line.begin() + std::ptrdiff_t(colon),
                         isFieldNameCharacter)) {
            // A line without a colon, with the colon first, or with a bad name character ends the
            // block; the fields read so far are kept.
            break;
        }
        // At maxFields reading stops, keeping the first fields, even when more lines follow.
        if (fields.size() == maxFields) {
            break;
        }
        fields.push_back(
            {std::string(line.substr(0, colon)), std::string(trimmed(line.substr(colon + 1)))});
    }
    // A continuation of blanks only leaves a trailing space behind; this trim removes it.
    for (HeaderField& field : fields) {
        field.value = std::string(trimmed(field.value));
    }
    return fields;
}

std::optional<std::string> headerValue(const std::vector<HeaderField>& fields,
                                       std::string_view name) {
    const std::string wanted = lowerAscii(name);
    for (const HeaderField& field : fields) {
        // Both names are compared in lower case; the first match in block order wins, so a
        // repeated field is ignored.
        if (lowerAscii(field.name) == wanted) {
            return field.value;
        }
    }
    return std::nullopt;
}

std::string mediaType(std::string_view contentType) {
    // Without ';' the whole value is the type: " Text/Plain " gives "text/plain".
    return lowerAscii(trimmed(contentType.substr(0, contentType.find(';'))));
}

std::string mediaParameter(std::string_view contentType, std::string_view name) {
    const std::string wanted = lowerAscii(name);
    std::size_t at = contentType.find(';');
    while (at != std::string_view::npos) {
        std::string_view rest = contentType.substr(at + 1);
        const std::size_t equals = rest.find('=');
        // A segment without '=' ends the search, so parameters after it are never seen.
        if (equals == std::string_view::npos) {
            break;
        }
        const std::string key = lowerAscii(trimmed(rest.substr(0, equals)));
        rest = trimmed(rest.substr(equals + 1));
        std::string value;
        std::size_t used = 0;
        // In a quoted value a backslash takes the next byte as it is; an unclosed quote takes the
        // rest of the text.
        if (rest.starts_with('"')) {
            used = 1;
            while (used < rest.size() && rest[used] != '"') {
                if (rest[used] == '\\' && used + 1 < rest.size()) {
                    ++used;
                }
                value += rest[used++];
            }
        } else {
            used = std::min(rest.find(';'), rest.size());
            value = std::string(trimmed(rest.substr(0, used)));
        }
        if (key == wanted) {
            return value;
        }
        // For a quoted value used points at the closing quote, so a ';' inside the quotes is
        // skipped; the index in rest is turned back into one in contentType.
        const std::size_t next = rest.find(';', used);
        at = next == std::string_view::npos ? std::string_view::npos
                                            : std::size_t(rest.data() - contentType.data()) + next;
    }
    // Empty both when the parameter is absent and when its value is empty.
    return {};
}

std::vector<std::string> addressesIn(std::string_view value) {
    std::vector<std::string> addresses;
    // Each '@' anchors one candidate, widened left and right over address characters without
    // crossing another '@'.
    std::size_t at = value.find('@');
    while (at != std::string_view::npos) {
        std::size_t start = at;
        while (start > 0 && isAddressCharacter(value[start - 1]) && value[start - 1] != '@') {
            --start;
        }
        std::size_t end = at + 1;
        while (end < value.size() && isAddressCharacter(value[end]) && value[end] != '@') {
            ++end;
        }
        std::string_view address = value.substr(start, end - start);
        while (address.ends_with('.')) {
            address.remove_suffix(1);
        }
        // Kept only with at least one byte on each side of the '@': "@example.org" and "jan@" are
        // dropped.
        if (start < at && address.size() > at - start + 1) {
            addresses.emplace_back(address);
        }
        // The next search starts at end, so the bytes of this address are not visited again.
        at = value.find('@', end);
    }
    return addresses;
}

std::vector<std::string> messageIdsIn(std::string_view text) {
    std::vector<std::string> ids;
    std::size_t open = text.find('<');
    while (open != std::string_view::npos) {
        // An id ends at the first '>'; a blank or another '<' before it abandons the candidate.
        const std::size_t close = text.find_first_of("<> \t\r\n", open + 1);
        if (close == std::string_view::npos) {
            break;
        }
        if (text[close] == '>') {
            const std::string id(text.substr(open, close - open + 1));
            const std::size_t atSign = id.find('@');
            // Needs an '@' with at least one byte between it and each bracket: "<a@b>" passes,
            // "<@b>" and "<a@>" do not.
            if (atSign != std::string::npos && atSign > 1 && atSign + 2 < id.size() &&
                std::find(ids.begin(), ids.end(), id) == ids.end()) {
                ids.push_back(id);
            }
        }
        // When stopped by a '<', the next search starts at that '<' so it can open an id itself:
        // "<x <a@b>" still yields "<a@b>".
        open = text.find('<', text[close] == '<' ? close : close + 1);
    }
    return ids;
}

bool sameAddress(std::string_view a, std::string_view b) {
    // Only a must hold '@', so two equal strings without one never count as the same address.
    if (a.find('@') == std::string_view::npos) {
        return false;
    }
    return lowerAscii(a) == lowerAscii(b);
}

std::vector<std::string> quotedMessageIds(std::string_view text) {
    std::vector<std::string> ids;
    // The lowered copy has the same length as text, so positions found in it hold in text, from
    // which the ids are taken with their case kept.
    const std::string lower = lowerAscii(text);
    std::size_t at = lower.find("message-id:");
    while (at != std::string::npos) {
        const std::size_t end = std::min(lower.find('\n', at), lower.size());
        // 11 is the length of "message-id:"; ids are read up to the end of that line only.
        for (std::string& id : messageIdsIn(text.substr(at + 11, end - at - 11))) {
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
                ids.push_back(std::move(id));
            }
        }
        at = lower.find("message-id:", end);
    }
    return ids;
}

} // namespace briefels
