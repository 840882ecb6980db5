#include "mail/address_check.h"

#include "text_helpers.h"

#include <algorithm>
#include <array>

#include <QByteArrayView>

namespace briefels {

namespace {

// Per byte: what it may be in a dot-string and in a domain name. Bytes of
// UTF-8 count as letters there (RFC 6531); the text is checked as UTF-8 apart.
enum : unsigned char { atext = 1, letterOrDigit = 2, beyondAscii = 4 };

constexpr auto byteKinds = [] {
    std::array<unsigned char, 256> kinds{};
    for (int c = 0; c < 256; ++c) {
        const bool ascii =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (ascii) {
            kinds[c] = atext | letterOrDigit;
        } else if (c >= 0x80) {
            kinds[c] = atext | letterOrDigit | beyondAscii;
        } else if (std::string_view("!#$%&'*+-/=?^_`{|}~").find(char(c)) !=
                   std::string_view::npos) {
            kinds[c] = atext;
        }
    }
    return kinds;
}();

unsigned char kindOf(char c) {
    return byteKinds[static_cast<unsigned char>(c)];
}

// Dot-string: Atom *("." Atom), Atom being 1*atext. Up to the "@", which
// it gives back; npos when the local part is none. What kinds of bytes it
// held go into seen.
std::size_t dotStringEnd(std::string_view text, unsigned char& seen) {
    bool afterDot = true; // at the start, as after a dot: an atom must follow
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char kind = kindOf(text[i]);
        seen |= kind;
        if ((kind & atext) != 0) {
            afterDot = false;
        } else if (text[i] == '.' && !afterDot) {
            afterDot = true;
        } else {
            return text[i] == '@' && !afterDot ? i : std::string_view::npos;
        }
    }
    return std::string_view::npos;
}

// Quoted-string: printable ASCII but '"' and '\' (UTF-8 too), or '\' before
// printable ASCII; the quotes at both ends. Gives back the end of the
// closing quote; npos when there is none.
std::size_t quotedStringEnd(std::string_view text, unsigned char& seen) {
    if (text.empty() || text.front() != '"') {
        return std::string_view::npos;
    }
    for (std::size_t i = 1; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"') {
            return i + 1;
        }
        if (c == '\\') {
            if (++i == text.size()) {
                return std::string_view::npos;
            }
            const auto quoted = static_cast<unsigned char>(text[i]);
            if (quoted < 32 || quoted > 126) {
                return std::string_view::npos;
            }
        } else if (c < 32 || c == 127) {
            return std::string_view::npos;
        }
        seen |= kindOf(char(c));
    }
    return std::string_view::npos;
}

// Domain: sub-domain 1*("." sub-domain), a name of two labels at least;
// sub-domain: letters and digits with hyphens between them, or a label
// beyond ASCII (a U-label) by the same outline.
bool isDomain(std::string_view domain, unsigned char& seen) {
    std::size_t dots = 0;
    bool labelStart = true;   // nothing of the label yet
    bool afterHyphen = false; // the label so far ends in "-"
    for (const char c : domain) {
        const unsigned char kind = kindOf(c);
        seen |= kind;
        if ((kind & letterOrDigit) != 0) {
            labelStart = afterHyphen = false;
        } else if (c == '-' && !labelStart) {
            afterHyphen = true;
        } else if (c == '.' && !labelStart && !afterHyphen) {
            ++dots;
            labelStart = true;
        } else {
            return false;
        }
    }
    return !labelStart && !afterHyphen && dots >= 1;
}

// Snum 3("." Snum), each 0 to 255 in at most three digits.
bool isIpv4(std::string_view text) {
    int parts = 0;
    for (std::size_t start = 0;;) {
        const std::size_t dot = text.find('.', start);
        const std::string_view part = text.substr(start, dot - start);
        if (part.empty() || part.size() > 3 ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            StrToIntDef(part, 256) > 255) {
            return false;
        }
        ++parts;
        if (dot == std::string_view::npos) {
            return parts == 4;
        }
        start = dot + 1;
    }
}

// IPv6-addr: eight groups of one to four hexadecimal digits, the last two
// perhaps as an IPv4 address; "::" stands for two groups or more.
bool isIpv6(std::string_view text) {
    const std::size_t gap = text.find("::");
    if (gap != std::string_view::npos && text.find("::", gap + 1) != std::string_view::npos) {
        return false;
    }
    int groups = 0;
    bool ipv4 = false;
    const auto countGroups = [&](std::string_view part, bool last) {
        if (part.empty()) {
            return true;
        }
        for (std::size_t start = 0;;) {
            const std::size_t colon = part.find(':', start);
            const std::string_view group = part.substr(start, colon - start);
            if (last && colon == std::string_view::npos &&
                group.find('.') != std::string_view::npos) {
                ipv4 = isIpv4(group);
                groups += 2;
                return ipv4;
            }
            if (group.empty() || group.size() > 4 ||
                !std::all_of(group.begin(), group.end(),
                             [](char c) { return hexDigitValue(c) >= 0; })) {
                return false;
            }
            ++groups;
            if (colon == std::string_view::npos) {
                return true;
            }
            start = colon + 1;
        }
    };
    if (gap == std::string_view::npos) {
        return countGroups(text, true) && groups == 8;
    }
    return countGroups(text.substr(0, gap), false) && countGroups(text.substr(gap + 2), true) &&
           groups <= 6;
}

// "[192.0.2.1]" or "[IPv6:…]"; no other kind of literal is registered.
bool isAddressLiteral(std::string_view literal) {
    if (literal.size() < 2 || literal.front() != '[' || literal.back() != ']') {
        return false;
    }
    const std::string_view inside = literal.substr(1, literal.size() - 2);
    constexpr std::string_view ipv6Tag = "IPv6:";
    if (inside.substr(0, ipv6Tag.size()) == ipv6Tag) {
        return isIpv6(inside.substr(ipv6Tag.size()));
    }
    return isIpv4(inside);
}

// Valid UTF-8 without the C1 controls, U+0080 to U+009F, which only steer.
bool isCleanUtf8(std::string_view text) {
    if (!QByteArrayView(text.data(), qsizetype(text.size())).isValidUtf8()) {
        return false;
    }
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) == 0xC2 &&
            static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            return false;
        }
    }
    return true;
}

} // namespace

bool isMailbox(std::string_view text) {
    unsigned char seen = 0;
    // The local part ends at the "@" after it: a quoted one may hold "@" itself.
    const std::size_t at = !text.empty() && text.front() == '"' ? quotedStringEnd(text, seen)
                                                                : dotStringEnd(text, seen);
    if (at >= text.size() || text[at] != '@') {
        return false;
    }
    const std::string_view domain = text.substr(at + 1);
    if (!isDomain(domain, seen) && !isAddressLiteral(domain)) {
        return false;
    }
    return (seen & beyondAscii) == 0 || isCleanUtf8(text);
}

bool isUnsendableAddress(const std::string& text) {
    const std::string_view address = TrimmedView(text);
    return !address.empty() && !isMailbox(address);
}

} // namespace briefels
