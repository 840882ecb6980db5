/*
 * Splits an IMAP server's byte stream into responses, whatever size the chunks arrive in. take()
 * walks the bytes line by line, copies them into the response being built through keep(), which
 * caps its size, and hands each finished line to endLine(). endLine() looks at the line's last
 * bytes for a literal announcement; if it finds one, the bytes that follow are copied as the
 * literal without looking for line ends, and the response goes on after them. A finished response
 * waits in complete_ until response() takes it, and take() consumes nothing more until then.
 */
#include "mailbox/imap_reader.h"

#include <algorithm>
#include <utility>

namespace briefels {

namespace {

// Enough for "{18446744073709551615+}" and the CR before the line end.
constexpr std::size_t tailLength = 32;

// The size a line announces with "{12}" or "{12+}" at its end, if any;
// literalLimit + 1 for a number beyond the limit.
std::optional<std::uint64_t> announcedLiteral(std::string_view line) {
    // The CR of the line end is dropped, so "{12}\r" is read the same as "{12}".
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    if (!line.ends_with('}')) {
        return std::nullopt;
    }
    line.remove_suffix(1);
    if (line.ends_with('+')) {
        line.remove_suffix(1);
    }
    std::size_t digits = 0;
    while (digits < line.size() && line[line.size() - 1 - digits] >= '0' &&
           line[line.size() - 1 - digits] <= '9') {
        ++digits;
    }
    // At least one digit is needed, with a '{' right before them: "x {12}" gives 12, while "{}" or
    // "12}" give nothing.
    if (digits == 0 || digits == line.size() || line[line.size() - 1 - digits] != '{') {
        return std::nullopt;
    }
    std::uint64_t size = 0;
    for (const char c : line.substr(line.size() - digits)) {
        size = size * 10 + std::uint64_t(c - '0');
        // Checked after each digit, so a long run of digits stops before the 64-bit value can
        // overflow.
        if (size > ImapReader::literalLimit) {
            return ImapReader::literalLimit + 1;
        }
    }
    return size;
}

} // namespace

std::size_t ImapReader::take(std::string_view bytes) {
    std::size_t used = 0;
    while (used < bytes.size() && !complete_ && !broken_) {
        const std::string_view rest = bytes.substr(used);
        // Literal bytes are taken as they are, CR and LF included, until the announced count is
        // used up.
        if (literalLeft_ > 0) {
            const std::size_t size =
                std::size_t(std::min<std::uint64_t>(literalLeft_, rest.size()));
            keep(rest.substr(0, size));
            literalLeft_ -= size;
            used += size;
            continue;
        }
        const std::size_t newline = rest.find('\n');
        const std::string_view part = rest.substr(0, newline);
        if (lineLength_ < lineLimit) {
            keep(part.substr(0, lineLimit - lineLength_));
        }
        // lineLength_ may already exceed lineLimit from earlier chunks; the min keeps the
        // subtraction from wrapping.
        if (part.size() > lineLimit - std::min(lineLength_, lineLimit)) {
            current_.cut = true;
        }
        lineLength_ += part.size();
        // The tail spans chunks, so a "{12}" split across two reads is still seen at the line's
        // end.
        lineTail_.append(part.substr(part.size() - std::min(part.size(), tailLength)));
        if (lineTail_.size() > tailLength) {
            lineTail_.erase(0, lineTail_.size() - tailLength);
        }
        if (newline == std::string_view::npos) {
            return bytes.size();
        }
        used += newline + 1;
        endLine();
    }
    return used;
}

std::optional<ImapRawResponse> ImapReader::response() {
    return std::exchange(complete_, std::nullopt);
}

void ImapReader::keep(std::string_view bytes) {
    const std::size_t room = responseLimit - current_.bytes.size();
    if (bytes.size() > room) {
        current_.cut = true;
    }
    current_.bytes.append(bytes.substr(0, room));
}

void ImapReader::endLine() {
    const std::optional<std::uint64_t> literal = announcedLiteral(lineTail_);
    // The line's own CR, never the last byte of a literal before it.
    if (!current_.cut && lineLength_ > 0 && lineTail_.ends_with('\r')) {
        current_.bytes.pop_back();
    }
    lineLength_ = 0;
    lineTail_.clear();
    if (literal && *literal > literalLimit) {
        broken_ = true;
        current_.cut = true;
    } else if (literal) {
        // The CR was dropped above and the LF never kept, so the line end before the literal is
        // put back here.
        keep("\r\n");
        literalLeft_ = *literal;
        return; // the response goes on after the literal
    }
    complete_ = std::exchange(current_, {});
}

} // namespace briefels
