#include "import/vcard_reader.h"

#include "import/text_encoding.h"
#include "text_helpers.h"

#include <algorithm>
#include <optional>

#include <QByteArray>

namespace briefels {

namespace {

// Property names and parameters are ASCII: upper case without the Unicode
// tables, which would cost more than the rest of reading a card.
std::string asciiUpper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = char(c - 'a' + 'A');
        }
    }
    return upper;
}

// The part before the value: "item1.EMAIL;TYPE=INTERNET". A colon inside a
// quoted parameter value does not end it.
std::size_t valueStart(std::string_view line) {
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') {
            quoted = !quoted;
        } else if (line[i] == ':' && !quoted) {
            return i;
        }
    }
    return std::string_view::npos;
}

// A line of the card with the lines folded into it: a view of the file's
// line until a fold comes, which most lines never have. What is known of its
// property head is kept, so that each fold added costs only its own length.
class LogicalLine {
public:
    LogicalLine(int number, std::string_view text) : number_(number), line_(text) {}

    int number() const { return number_; }
    std::string_view text() const { return folded_ ? std::string_view(joined_) : line_; }

    // A quoted-printable value that ends in "=" goes on in the next line.
    bool continuesInNextLine() {
        if (!text().ends_with('=')) {
            return false;
        }
        if (!quotedPrintable_) {
            const std::size_t colon = findValueStart();
            if (colon == std::string::npos) {
                return false;
            }
            quotedPrintable_ =
                asciiUpper(text().substr(0, colon)).find("QUOTED-PRINTABLE") != std::string::npos;
        }
        return *quotedPrintable_;
    }

    void append(std::string_view more) { joined().append(more); }
    void dropLast() { joined().pop_back(); }

private:
    std::string& joined() {
        if (!folded_) {
            joined_.assign(line_);
            folded_ = true;
        }
        return joined_;
    }

    // valueStart, resumed where the last look stopped.
    std::size_t findValueStart() {
        const std::string_view text = this->text();
        for (; scanned_ < text.size(); ++scanned_) {
            if (text[scanned_] == '"') {
                inQuotes_ = !inQuotes_;
            } else if (text[scanned_] == ':' && !inQuotes_) {
                return scanned_;
            }
        }
        return std::string::npos;
    }

    int number_;
    std::string_view line_;
    std::string joined_;
    bool folded_ = false;
    std::size_t scanned_ = 0;
    bool inQuotes_ = false;
    std::optional<bool> quotedPrintable_;
};

// Calls take for every line with its folds joined: a quoted-printable value
// that ends in "=" goes on in the next line, and a line that starts with a
// blank or a tab goes on the line before.
template <typename Take> void forEachLogicalLine(std::string_view text, Take take) {
    std::optional<LogicalLine> logical;
    int number = 1;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // A plain loop: find_first_of calls memchr once per byte of the text.
        std::size_t end = pos;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') {
            ++end;
        }
        const std::string_view line = text.substr(pos, end - pos);
        if (logical && logical->continuesInNextLine()) {
            logical->dropLast();
            logical->append(line);
        } else if (logical && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
            logical->append(line.substr(1));
        } else {
            if (logical) {
                take(*logical);
            }
            logical.emplace(number, line);
        }
        ++number;
        pos = end;
        if (pos < text.size() && text[pos] == '\r') {
            ++pos;
        }
        if (pos < text.size() && text[pos] == '\n') {
            ++pos;
        }
    }
    if (logical) {
        take(*logical);
    }
}

// A line's property, its value a view into the line: a photo of many
// megabytes is not copied.
struct Property {
    std::string name;                // upper case, without its group
    std::vector<std::string> params; // upper case, as written
    std::string_view value;
};

// The properties a card is read for; a photo, an address or a note is
// passed over before its parameters are looked at.
bool isWanted(std::string_view head) {
    std::string_view name = head.substr(0, head.find(';'));
    if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) {
        name.remove_prefix(dot + 1);
    }
    const auto is = [name](std::string_view wanted) {
        return name.size() == wanted.size() &&
               std::equal(name.begin(), name.end(), wanted.begin(), [](char a, char b) {
                   return (a >= 'a' && a <= 'z' ? char(a - 'a' + 'A') : a) == b;
               });
    };
    return is("BEGIN") || is("END") || is("FN") || is("N") || is("EMAIL");
}

// The line's property, or none when it has no value or is none that is read.
std::optional<Property> property(std::string_view line) {
    const std::size_t colon = valueStart(line);
    if (colon == std::string_view::npos || !isWanted(line.substr(0, colon))) {
        return std::nullopt;
    }
    Property result;
    result.value = line.substr(colon + 1);
    const std::string head = asciiUpper(line.substr(0, colon));
    std::size_t start = 0;
    while (true) {
        const std::size_t semicolon = head.find(';', start);
        const std::string part = head.substr(start, semicolon - start);
        if (start == 0) {
            const std::size_t dot = part.rfind('.');
            result.name = dot == std::string::npos ? part : part.substr(dot + 1);
        } else {
            result.params.push_back(part);
        }
        if (semicolon == std::string::npos) {
            break;
        }
        start = semicolon + 1;
    }
    return result;
}

std::string decodeQuotedPrintable(std::string_view value) {
    std::string bytes;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '=' && i + 2 < value.size() && hexDigitValue(value[i + 1]) >= 0 &&
            hexDigitValue(value[i + 2]) >= 0) {
            bytes +=
                static_cast<char>(hexDigitValue(value[i + 1]) * 16 + hexDigitValue(value[i + 2]));
            i += 2;
        } else {
            bytes += value[i];
        }
    }
    return bytes;
}

// "ENCODING=B", or the bare "B" that vCard 2.1 also allows.
bool hasParam(const Property& p, std::string_view name, std::string_view value) {
    for (const std::string_view param : p.params) {
        const bool named = param.size() == name.size() + 1 + value.size() &&
                           param.starts_with(name) && param[name.size()] == '=' &&
                           param.ends_with(value);
        if (param == value || named) {
            return true;
        }
    }
    return false;
}

// "CHARSET=UTF-8" gives "UTF-8"; a missing parameter gives the empty text.
std::string paramValue(const Property& p, std::string_view name) {
    const std::string prefix = std::string(name) + "=";
    for (const std::string& param : p.params) {
        if (param.starts_with(prefix)) {
            std::string value = param.substr(prefix.size());
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            return value;
        }
    }
    return {};
}

// The value as UTF-8 text, with its transfer encoding and character set undone.
std::string decodedValue(const Property& p) {
    std::string bytes;
    if (hasParam(p, "ENCODING", "QUOTED-PRINTABLE")) {
        bytes = decodeQuotedPrintable(p.value);
    } else if (hasParam(p, "ENCODING", "B") || hasParam(p, "ENCODING", "BASE64")) {
        const QByteArray decoded =
            QByteArray::fromBase64(QByteArray(p.value.data(), qsizetype(p.value.size())));
        bytes.assign(decoded.constData(), static_cast<std::size_t>(decoded.size()));
    } else {
        return std::string(p.value); // the file's own text, already UTF-8
    }
    const std::string charset = paramValue(p, "CHARSET");
    if (charset.empty() || charset == "UTF-8") {
        return utf8OrWindows1252(bytes);
    }
    return windows1252ToUtf8(bytes);
}

// Undoes the backslash escapes of a text value; a line break becomes a blank.
std::string unescape(std::string_view value) {
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            text += next == 'n' || next == 'N' ? ' ' : next;
        } else {
            text += value[i];
        }
    }
    return text;
}

// The structured name "Vries;Anna;;;" as "Anna Vries": given, additional and
// family name, in that order.
std::string structuredName(std::string_view value) {
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            parts.back() += value.substr(i, 2);
            ++i;
        } else if (value[i] == ';') {
            parts.emplace_back();
        } else {
            parts.back() += value[i];
        }
    }
    parts.resize(std::max<std::size_t>(parts.size(), 3));
    std::string name;
    for (const std::size_t index : {1, 2, 0}) {
        const std::string part = Trim(unescape(parts[index]));
        if (!part.empty()) {
            name += (name.empty() ? "" : " ") + part;
        }
    }
    return name;
}

} // namespace

bool looksLikeVCard(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    return start != std::string_view::npos &&
           asciiUpper(text.substr(start, 11)) == "BEGIN:VCARD";
}

void readVCards(std::string_view text, const std::function<void(VCardEntry&)>& take) {
    bool inCard = false;
    VCardEntry card;
    std::string structured;
    const auto finish = [&] {
        if (inCard) {
            if (card.naam.empty()) {
                card.naam = structuredName(structured);
            }
            take(card);
            inCard = false;
        }
    };
    forEachLogicalLine(text, [&](const LogicalLine& line) {
        const std::optional<Property> p = property(line.text());
        if (!p) {
            return;
        }
        if (p->name == "BEGIN" && asciiUpper(Trim(p->value)) == "VCARD") {
            finish();
            inCard = true;
            card = VCardEntry{line.number(), {}, {}};
            structured.clear();
        } else if (!inCard) {
            return;
        } else if (p->name == "END" && asciiUpper(Trim(p->value)) == "VCARD") {
            finish();
        } else if (p->name == "FN" && card.naam.empty()) {
            card.naam = Trim(unescape(decodedValue(*p)));
        } else if (p->name == "N" && structured.empty()) {
            structured = decodedValue(*p);
        } else if (p->name == "EMAIL" && card.email.empty()) {
            card.email = Trim(unescape(decodedValue(*p)));
        }
    });
    finish();
}

} // namespace briefels
