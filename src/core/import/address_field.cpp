#include "import/address_field.h"

#include "mail/address_check.h"
#include "text_helpers.h"

#include <algorithm>
#include <array>
#include <cstdint>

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

// The parts of a text between the separators that stand outside double
// quotes, one by one: the next part from pos, which moves past it.
class QuotedSplit {
public:
    QuotedSplit(std::string_view text, std::string_view separators)
        : text_(text), separators_(separators) {}

    bool next(std::string_view& part) {
        if (pos_ > text_.size()) {
            return false;
        }
        bool quoted = false;
        std::size_t i = pos_;
        for (; i < text_.size(); ++i) {
            if (text_[i] == '"') {
                quoted = !quoted;
            } else if (text_[i] == '\\' && quoted) {
                ++i;
            } else if (!quoted && isSeparator(text_[i])) {
                break;
            }
        }
        i = std::min(i, text_.size());
        part = text_.substr(pos_, i - pos_);
        pos_ = i + 1;
        return true;
    }

private:
    bool isSeparator(char c) const {
        for (const char separator : separators_) {
            if (c == separator) {
                return true;
            }
        }
        return false;
    }

    std::string_view text_;
    std::string_view separators_;
    std::size_t pos_ = 0;
};

bool hasAt(std::string_view text) {
    return text.find('@') != std::string_view::npos;
}

// A quoted local part as RFC 5321 allows it: printable characters (UTF-8
// included), blanks, and a backslash before any of them.
bool validQuotedLocalPart(std::string_view local) {
    if (local.size() < 2 || local.front() != '"' || local.back() != '"') {
        return false;
    }
    const std::string_view inside = local.substr(1, local.size() - 2);
    for (std::size_t i = 0; i < inside.size(); ++i) {
        if (inside[i] == '\\') {
            if (++i == inside.size()) {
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
    const bool quotedLocal = local.front() == '"';
    if (quotedLocal && !validQuotedLocalPart(local)) {
        return Verdict::BadQuotes;
    }
    for (const std::string_view part :
         {quotedLocal ? std::string_view() : local, address.substr(at + 1)}) {
        for (const char c : part) {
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
    }
    return isMailbox(address) ? Verdict::Address : Verdict::Invalid;
}

std::string_view withoutMailto(std::string_view word) {
    constexpr std::string_view mailto = "mailto:";
    if (word.size() >= mailto.size()) {
        bool same = true;
        for (std::size_t i = 0; i < mailto.size() && same; ++i) {
            const char c = word[i];
            same = (c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) == mailto[i];
        }
        if (same) {
            word.remove_prefix(mailto.size());
        }
    }
    return word;
}

AddressField judged(std::string_view address, std::string_view displayName = {}) {
    address = withoutMailto(address);
    const Verdict verdict = judge(address);
    return {verdict, verdict == Verdict::Address ? address : std::string_view(), displayName};
}

// "Anna <anna@x.nl>": the part in the brackets is the address.
AddressField bracketed(std::string_view item, std::size_t open) {
    const std::size_t close = item.find('>', open);
    if (close == std::string_view::npos ||
        item.find_first_of("<>", close + 1) != std::string_view::npos ||
        item.find('<', open + 1) < close || !TrimmedView(item.substr(close + 1)).empty()) {
        return {Verdict::AngleBracket, {}, {}};
    }
    std::string_view name = TrimmedView(item.substr(0, open));
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
        name = TrimmedView(name.substr(1, name.size() - 2));
    }
    return judged(TrimmedView(item.substr(open + 1, close - open - 1)), name);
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

// "jan.smit@x.nl", as most fields hold: letters, digits and the marks an
// address may hold outside quotes, and one "@" with something on both sides.
// The whole field is then the address, as the full reading below finds too,
// at a fraction of its cost. Not plain: ":" (of "mailto:"), quotes,
// separators, brackets, blanks and anything beyond ASCII.
bool isPlainAddress(std::string_view field) {
    // Per byte: 0 plain, 1 the "@", 2 anything else.
    static constexpr std::array<std::uint8_t, 256> kinds = [] {
        std::array<std::uint8_t, 256> kind{};
        for (int c = 0; c < 256; ++c) {
            const bool plain =
                (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                std::string_view(".!#$%&'*+-/=?^_`{|}~").find(char(c)) != std::string_view::npos;
            kind[c] = c == '@' ? 1 : plain ? 0 : 2;
        }
        return kind;
    }();
    unsigned ats = 0;
    for (const char c : field) {
        const unsigned kind = kinds[static_cast<unsigned char>(c)];
        if (kind == 2) {
            return false;
        }
        ats += kind;
    }
    return ats == 1 && field.front() != '@' && field.back() != '@';
}

} // namespace

AddressField addressField(std::string_view field) {
    if (isPlainAddress(field)) {
        return isMailbox(field) ? AddressField{Verdict::Address, field, {}}
                                : AddressField{Verdict::Invalid, {}, {}};
    }
    QuotedSplit items(field, ",;\r\n");
    for (std::string_view item; items.next(item);) {
        if (!hasAt(item)) {
            continue;
        }
        if (const std::size_t open = openingBracket(item); open != std::string_view::npos) {
            return bracketed(item, open);
        }
        // The words of the item, without the " ::: " that Google Contacts puts
        // between addresses; "jan smit@x.nl" is one address with a blank in
        // it, not a list.
        std::string_view first;
        QuotedSplit words(item, " \t");
        for (std::string_view word; words.next(word);) {
            if (word.empty() || word == ":::") {
                continue;
            }
            if (!hasAt(word)) {
                return {Verdict::Blank, {}, {}};
            }
            first = first.empty() ? word : first;
        }
        if (AddressField address = judged(first); address.verdict != Verdict::None) {
            return address;
        }
    }
    return {};
}

} // namespace briefels
