/*
 * Reads one raw response into an ImapResponse. parseImapResponse takes the tag, then a number, a
 * status or a data name word by word, and hands the rest to a Parser that builds ImapValue trees
 * of atoms, strings, NIL and lists. Every step of the Parser shares one failed_ flag; once it is
 * set, the caller discards the whole response instead of keeping part of it. Two helpers go the
 * other way: one reads a number and one quotes an argument for a command.
 */
#include "mailbox/imap_response.h"

#include "mail/smtp_reply.h"

#include <algorithm>
#include <cctype>

namespace briefels {

namespace {

std::string upper(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return result;
}

// Both words are upper-cased only when their lengths match, so "ok" equals "OK" and a word of
// another length costs no copy.
bool sameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && upper(a) == upper(b);
}

// Reads the values of a response, left to right; any step that finds what
// the grammar does not allow makes the whole response worthless.
class Parser {
public:
    explicit Parser(std::string_view bytes) : rest_(bytes) {}

    bool atEnd() const { return rest_.empty(); }
    bool failed() const { return failed_; }

    // A word up to the next blank: the tag, the status, a data name.
    std::string word() {
        // find gives npos when no blank is left; the min turns that into the whole rest, so the
        // last word is still read.
        const std::size_t end = std::min(rest_.find(' '), rest_.size());
        std::string result(rest_.substr(0, end));
        rest_.remove_prefix(end);
        return result;
    }

    bool skipBlank() {
        if (!rest_.starts_with(' ')) {
            return false;
        }
        rest_.remove_prefix(1);
        return true;
    }

    std::string_view remainder() const { return rest_; }

    // "[CODE …]" at the start of a status text, with the blank after it.
    std::string code() {
        if (!rest_.starts_with('[')) {
            return {};
        }
        // The code ends at the first ']': "[COPYUID 38 7:9 101:103] Done" gives "COPYUID 38 7:9
        // 101:103" and leaves "Done".
        const std::size_t end = rest_.find(']');
        if (end == std::string_view::npos) {
            failed_ = true;
            return {};
        }
        std::string result(rest_.substr(1, end - 1));
        rest_.remove_prefix(end + 1);
        skipBlank();
        return result;
    }

    // The values up to the end, blank-separated.
    std::vector<ImapValue> values() {
        std::vector<ImapValue> result;
        // A blank must follow each value unless the end is reached; in "a  b" the second blank
        // starts an empty atom, which fails.
        while (!failed_ && !rest_.empty()) {
            result.push_back(value(0));
            if (!rest_.empty() && !skipBlank()) {
                failed_ = true;
            }
        }
        return result;
    }

private:
    ImapValue value(int depth) {
        ImapValue result;
        if (rest_.empty()) {
            failed_ = true;
        } else if (rest_.front() == '(') {
            result = list(depth);
        } else if (rest_.front() == '"') {
            result = quoted();
        } else if (rest_.front() == '{') {
            result = literal();
        } else {
            result = atom();
        }
        return result;
    }

    ImapValue list(int depth) {
        ImapValue result;
        result.kind = ImapValue::Kind::list;
        // Checked before the '(' is consumed. values() calls value(0), so the 40th nested list has
        // depth 39 and passes, and the 41st fails.
        if (depth >= imapNestingLimit) {
            failed_ = true;
            return result;
        }
        rest_.remove_prefix(1);
        while (!failed_ && !rest_.starts_with(')')) {
            if (rest_.empty()) {
                failed_ = true;
                break;
            }
            result.items.push_back(value(depth + 1));
            // The parts of a multipart BODYSTRUCTURE follow each other without a blank.
            if (!rest_.starts_with(')') && !rest_.starts_with('(') && !skipBlank()) {
                failed_ = true;
            }
        }
        // Only a list that ended normally stands at its ')'; after a failure the rest may be
        // empty.
        if (!failed_) {
            rest_.remove_prefix(1);
        }
        return result;
    }

    ImapValue quoted() {
        ImapValue result;
        result.kind = ImapValue::Kind::string;
        rest_.remove_prefix(1);
        for (;;) {
            // A quoted string may not span lines: a CR, an LF or the end before the closing quote
            // fails.
            if (rest_.empty() || rest_.front() == '\r' || rest_.front() == '\n') {
                failed_ = true;
                return result;
            }
            const char c = rest_.front();
            rest_.remove_prefix(1);
            if (c == '"') {
                return result;
            }
            if (c == '\\') {
                if (rest_.empty() || (rest_.front() != '\\' && rest_.front() != '"')) {
                    failed_ = true;
                    return result;
                }
                result.text += rest_.front();
                rest_.remove_prefix(1);
            } else {
                result.text += c;
            }
        }
    }

    // "{12}" CR LF and twelve bytes, as the reader laid them out.
    ImapValue literal() {
        ImapValue result;
        result.kind = ImapValue::Kind::string;
        const std::size_t close = rest_.find('}');
        std::string_view digits =
            close == std::string_view::npos ? std::string_view() : rest_.substr(1, close - 1);
        if (digits.ends_with('+')) {
            digits.remove_suffix(1);
        }
        // With no '}' the digits are empty and imapNumber fails, so close is used below only when
        // it was found. The tests run in order, so the size test subtracts only when the CR LF,
        // and so close + 3 bytes, are there. For example, "{3}\r\nabc" has close 2 and size 8,
        // which leaves 8 - 2 - 3 = 3 bytes, enough for 3.
        const std::optional<std::uint32_t> size = imapNumber(digits);
        if (!size || rest_.substr(close + 1, 2) != "\r\n" || rest_.size() - close - 3 < *size) {
            failed_ = true;
            return result;
        }
        rest_.remove_prefix(close + 3);
        result.text = std::string(rest_.substr(0, *size));
        rest_.remove_prefix(*size);
        return result;
    }

    // Up to a blank or a parenthesis, except inside [ ]: "BODY[HEADER.FIELDS
    // (MESSAGE-ID)]<0>" is one atom.
    ImapValue atom() {
        ImapValue result;
        std::size_t end = 0;
        int brackets = 0;
        while (end < rest_.size()) {
            const char c = rest_[end];
            // Control bytes and DEL always end an atom; inside brackets that leaves them open, and
            // the atom fails.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                break;
            }
            if (brackets == 0 && (c == ' ' || c == '(' || c == ')' || c == '"' || c == '{')) {
                break;
            }
            if (c == '[') {
                ++brackets;
            } else if (c == ']') {
                // A ']' with none open is not part of the atom.
                if (brackets == 0) {
                    break;
                }
                --brackets;
            }
            ++end;
        }
        if (end == 0 || brackets != 0) {
            failed_ = true;
            return result;
        }
        result.text = std::string(rest_.substr(0, end));
        rest_.remove_prefix(end);
        // NIL in any case becomes the nil kind with no text, while a quoted "NIL" never gets here
        // and stays a string.
        if (sameWord(result.text, "NIL")) {
            result.kind = ImapValue::Kind::nil;
            result.text.clear();
        }
        return result;
    }

    std::string_view rest_;
    bool failed_ = false;
};

bool isStatus(std::string_view word) {
    return sameWord(word, "OK") || sameWord(word, "NO") || sameWord(word, "BAD") ||
           sameWord(word, "BYE") || sameWord(word, "PREAUTH");
}

bool isTag(std::string_view tag) {
    // A tag is at least one printable ASCII byte with none of the listed specials, so neither "+"
    // nor "*" can pass as a command's tag.
    return !tag.empty() && std::all_of(tag.begin(), tag.end(), [](char c) {
        return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7F &&
               c != '(' && c != ')' && c != '{' && c != '%' && c != '*' && c != '"' && c != '\\' &&
               c != '+';
    });
}

} // namespace

bool ImapValue::isAtom(std::string_view name) const {
    return kind == Kind::atom && sameWord(text, name);
}

const std::string& ImapValue::textOrEmpty() const {
    // A static empty string gives NIL and lists a reference that outlives the call.
    static const std::string empty;
    return kind == Kind::atom || kind == Kind::string ? text : empty;
}

std::optional<std::uint32_t> imapNumber(std::string_view text) {
    // Ten digits fit easily in 64 bits, so stoull cannot overflow; "4294967296" has ten digits and
    // is still turned away below.
    if (text.empty() || text.size() > 10 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const std::uint64_t value = std::stoull(std::string(text));
    if (value > 0xFFFFFFFFull) {
        return std::nullopt;
    }
    return std::uint32_t(value);
}

std::optional<std::string> imapQuoted(std::string_view text) {
    std::string result = "\"";
    for (const char c : text) {
        // CR, LF, NUL and any byte beyond ASCII are refused, so every accepted argument is plain
        // ASCII on one line.
        if (c == '\r' || c == '\n' || c == '\0' || static_cast<unsigned char>(c) >= 0x80) {
            return std::nullopt;
        }
        // For example, a"b becomes "a\"b".
        if (c == '"' || c == '\\') {
            result += '\\';
        }
        result += c;
    }
    return result + "\"";
}

std::optional<ImapResponse> parseImapResponse(const ImapRawResponse& raw) {
    // A cut response lacks its end, so none of it is read.
    if (raw.cut) {
        return std::nullopt;
    }
    Parser parser(raw.bytes);
    ImapResponse response;
    response.tag = parser.word();
    // A continuation keeps only its text after the '+' and the blank.
    if (response.tag == "+") {
        parser.skipBlank();
        response.text = keptReplyLine(parser.remainder());
        return response;
    }
    if ((response.tag != "*" && !isTag(response.tag)) || !parser.skipBlank()) {
        return std::nullopt;
    }
    std::string word = parser.word();
    if (response.untagged()) {
        // Only untagged responses carry a number: "* 12 FETCH" takes 12 and then reads FETCH as
        // the word.
        if (const std::optional<std::uint32_t> number = imapNumber(word)) {
            response.number = number;
            if (!parser.skipBlank()) {
                return std::nullopt;
            }
            word = parser.word();
        }
    }
    // A numbered response is never a status: "* 3 OK" is read as data named OK.
    if (isStatus(word) && !response.number) {
        response.status = upper(word);
        // A status may stand alone, as in "a1 OK"; otherwise a blank must follow it.
        if (!parser.atEnd() && !parser.skipBlank()) {
            return std::nullopt;
        }
        response.code = parser.code();
        response.text = keptReplyLine(parser.remainder());
        // Tagged completions allow only OK, NO and BAD; BYE and PREAUTH count only when untagged.
        // A code without its ']' fails here too.
        if (parser.failed() || (!response.untagged() && response.status != "OK" &&
                                response.status != "NO" && response.status != "BAD")) {
            return std::nullopt;
        }
        return response;
    }
    // Data must be untagged and named by a letter followed by letters, digits or '-'.
    if (!response.untagged() || word.empty() ||
        !std::isalpha(static_cast<unsigned char>(word[0])) ||
        !std::all_of(word.begin(), word.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
        })) {
        return std::nullopt;
    }
    response.name = upper(word);
    if (!parser.atEnd() && !parser.skipBlank()) {
        return std::nullopt;
    }
    response.values = parser.values();
    if (parser.failed()) {
        return std::nullopt;
    }
    return response;
}

} // namespace briefels
