#include "import/address_field.h"

#include "text_helpers.h"

#include <vector>

namespace briefels {

namespace {

using Verdict = AddressField::Verdict;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isControl(char c) {
    const auto code = static_cast<unsigned char>(c);
    return code < 32 || code == 127;
}

// Splits the text at the separators that stand outside double quotes.
std::vector<std::string_view> splitOutsideQuotes(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> parts;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"') {
            quoted = !quoted;
        } else if (text[i] == '\\' && quoted) {
            ++i;
        } else if (!quoted && separators.find(text[i]) != std::string_view::npos) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(text.substr(start));
    return parts;
}

// The words of an item, without the empty ones and the " ::: " that Google
// Contacts puts between addresses.
std::vector<std::string_view> wordsOf(std::string_view item) {
    std::vector<std::string_view> words;
    for (const std::string_view word : splitOutsideQuotes(item, " \t")) {
        if (!word.empty() && word != ":::") {
            words.push_back(word);
        }
    }
    return words;
}

bool hasAt(std::string_view text) {
    return text.find('@') != std::string_view::npos;
}

// A quoted local part as RFC 5321 allows it: printable characters (UTF-8
// included), blanks, and a backslash before a quote or a backslash.
bool validQuotedLocalPart(std::string_view local) {
    if (local.size() < 2 || local.front() != '"' || local.back() != '"') {
        return false;
    }
    const std::string_view inside = local.substr(1, local.size() - 2);
    for (std::size_t i = 0; i < inside.size(); ++i) {
        if (inside[i] == '\\') {
            if (++i == inside.size() || isControl(inside[i])) {
                return false;
            }
        } else if (inside[i] == '"') {
            return false;
        }
    }
    return true;
}

// The verdict on one address, "mailto:" already taken off.
Verdict judge(std::string_view address) {
    for (const char c : address) {
        if (isControl(c)) {
            return Verdict::ControlChar;
        }
    }
    const std::size_t at = address.rfind('@');
    if (at == std::string_view::npos || at == 0 || at + 1 == address.size()) {
        return Verdict::None;
    }
    const std::string_view local = address.substr(0, at);
    const std::string_view domain = address.substr(at + 1);
    for (const char c : domain) {
        if (c == '<' || c == '>') {
            return Verdict::AngleBracket;
        }
        if (isBlank(c)) {
            return Verdict::Blank;
        }
        if (c == '"') {
            return Verdict::BadQuotes;
        }
    }
    if (local.front() == '"') {
        return validQuotedLocalPart(local) ? Verdict::Address : Verdict::BadQuotes;
    }
    for (const char c : local) {
        if (c == '<' || c == '>') {
            return Verdict::AngleBracket;
        }
        if (isBlank(c)) {
            return Verdict::Blank;
        }
        if (c == '"' || c == '@') {
            return Verdict::BadQuotes;
        }
    }
    return Verdict::Address;
}

std::string_view withoutMailto(std::string_view word) {
    if (word.size() >= 7 && AnsiUpperCase(word.substr(0, 7)) == "MAILTO:") {
        word.remove_prefix(7);
    }
    return word;
}

AddressField judged(std::string_view address, std::string displayName = {}) {
    address = withoutMailto(address);
    const Verdict verdict = judge(address);
    return {verdict, verdict == Verdict::Address ? std::string(address) : std::string(),
            std::move(displayName)};
}

// "Anna <anna@x.nl>": the part in the brackets is the address.
AddressField bracketed(std::string_view item, std::size_t open) {
    const std::size_t close = item.find('>', open);
    if (close == std::string_view::npos ||
        item.find_first_of("<>", close + 1) != std::string_view::npos ||
        item.find('<', open + 1) < close || !Trim(item.substr(close + 1)).empty()) {
        return {Verdict::AngleBracket, {}, {}};
    }
    std::string name = Trim(item.substr(0, open));
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
        name = Trim(name.substr(1, name.size() - 2));
    }
    return judged(Trim(item.substr(open + 1, close - open - 1)), std::move(name));
}

// A "<" outside quotes.
std::size_t openingBracket(std::string_view item) {
    bool quoted = false;
    for (std::size_t i = 0; i < item.size(); ++i) {
        if (item[i] == '"') {
            quoted = !quoted;
        } else if (item[i] == '<' && !quoted) {
            return i;
        }
    }
    return std::string_view::npos;
}

} // namespace

AddressField addressField(std::string_view field) {
    for (const std::string_view item : splitOutsideQuotes(field, ",;\r\n")) {
        if (!hasAt(item)) {
            continue;
        }
        if (const std::size_t open = openingBracket(item); open != std::string_view::npos) {
            return bracketed(item, open);
        }
        const std::vector<std::string_view> words = wordsOf(item);
        for (const std::string_view word : words) {
            if (!hasAt(word)) {
                // "jan smit@x.nl" is one address with a blank in it, not a list.
                return {Verdict::Blank, {}, {}};
            }
        }
        if (AddressField first = judged(words.front()); first.verdict != Verdict::None) {
            return first;
        }
    }
    return {};
}

} // namespace briefels
