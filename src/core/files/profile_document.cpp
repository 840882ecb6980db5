/*
 * Holds an INI text in memory so that it can be read, edited and written back with every untouched
 * byte as it was. The constructor only finds the section headers and keeps each section's body as
 * plain text. A section is split into lines, with the first line of each key indexed, only when it
 * is first looked up or written. setValue, setSection and eraseSection change sections in place,
 * and text joins headers, bodies and lines again. The views that sections and lines hold point
 * into strings kept through stored.
 */
#include "files/profile_document.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace briefels {

namespace {

// Only spaces and tabs count as blanks; any other whitespace stays part of a name or key.
std::string_view trimBlanks(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Only ASCII letters fold; the bytes of any other character compare as they are.
char folded(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// The section name of a "[name]" line.
std::optional<std::string_view> sectionName(std::string_view line) {
    // Text after the first ']' is ignored: "  [ Main ] x" gives "Main".
    line = trimBlanks(line);
    if (line.empty() || line.front() != '[') {
        return std::nullopt;
    }
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    return trimBlanks(line.substr(1, close - 1));
}

bool isLineBreak(char c) {
    return c == '\n' || c == '\r';
}

// Whether any of the eight bytes is zero.
bool holdsZeroByte(std::uint64_t bytes) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    // This is the well-known zero-byte test. The lowest top bit left set always marks a real zero
    // byte, so the answer is exact for the word as a whole.
    return ((bytes - ones) & ~bytes & (ones << 7)) != 0;
}

// A store checks tens of thousands of values: eight bytes a step.
bool holdsLineBreak(std::string_view text) {
    constexpr std::uint64_t feeds = 0x0A0A0A0A0A0A0A0Au;
    constexpr std::uint64_t returns = 0x0D0D0D0D0D0D0D0Du;
    std::size_t i = 0;
    // XOR turns each '\n' or '\r' byte into zero. memcpy reads eight bytes at any alignment, and
    // the last bytes (fewer than eight) go one by one below.
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t bytes = 0;
        std::memcpy(&bytes, text.data() + i, 8);
        if (holdsZeroByte(bytes ^ feeds) || holdsZeroByte(bytes ^ returns)) {
            return true;
        }
    }
    for (; i < text.size(); ++i) {
        if (isLineBreak(text[i])) {
            return true;
        }
    }
    return false;
}

// A line break or the one other character. A plain loop: find_first_of calls
// memchr once per byte of the text.
bool holdsLineBreakOr(std::string_view text, char other) {
    for (const char c : text) {
        if (isLineBreak(c) || c == other) {
            return true;
        }
    }
    return false;
}

// The lines of a text: each ends at a line feed, a carriage return and line
// feed, or a lone carriage return; the last may have no line end.
class Lines {
public:
    // returns_ picks the search. Without any carriage return in the text, memchr for the feed
    // alone finds every line end.
    explicit Lines(std::string_view text)
        : text_(text),
          returns_(!text.empty() && std::memchr(text.data(), '\r', text.size()) != nullptr) {}

    // The next line and how it ends; false at the end.
    bool next(std::string_view& line, std::string_view& ending) {
        if (at_ >= text_.size()) {
            return false;
        }
        std::size_t end = at_;
        if (returns_) {
            while (end < text_.size() && !isLineBreak(text_[end])) {
                ++end;
            }
        } else {
            const void* feed = std::memchr(text_.data() + at_, '\n', text_.size() - at_);
            end = feed != nullptr ? std::size_t(static_cast<const char*>(feed) - text_.data())
                                  : text_.size();
        }
        line = text_.substr(at_, end - at_);
        // At the end of the text, end is its size, so ending is empty and opened reads it as
        // LineEnd::file. "a\n" gives one line "a" and no empty line after it.
        const bool crlf = end + 1 < text_.size() && text_[end] == '\r' && text_[end + 1] == '\n';
        ending = text_.substr(std::min(end, text_.size()), crlf ? 2 : 1);
        at_ = end + (crlf ? 2 : 1);
        return true;
    }

private:
    std::string_view text_;
    bool returns_;
    std::size_t at_ = 0;
};

} // namespace

std::size_t ProfileDocument::FoldedHash::operator()(std::string_view name) const {
    // The hash folds as FoldedEqual does, so names that differ only in ASCII case hash alike.
    std::size_t hash = 14695981039346656037u; // FNV-1a
    for (const char c : name) {
        hash = (hash ^ static_cast<unsigned char>(folded(c))) * 1099511628211u;
    }
    return hash;
}

bool ProfileDocument::FoldedEqual::operator()(std::string_view a, std::string_view b) const {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return folded(x) == folded(y);
           });
}

ProfileDocument::ProfileDocument(std::string content) {
    const std::string_view text = stored(std::move(content));
    // One CR LF anywhere makes CR LF the end of every header and line this document adds.
    if (text.find("\r\n") != std::string_view::npos) {
        lineEnd_ = "\r\n";
    }
    // Only the section headers are looked for now; the lines below each stay
    // text. A header starts its line with "[" after blanks, so only the "["
    // of the text are looked at, a few in a file of thousands of lines.
    sections_.emplace_back();
    std::size_t bodyStart = 0;
    for (std::size_t open = text.find('['); open != std::string_view::npos;
         open = text.find('[', open + 1)) {
        std::size_t start = open;
        while (start > 0 && (text[start - 1] == ' ' || text[start - 1] == '\t')) {
            --start;
        }
        // After backing over blanks, a '[' with other text before it on its line is no header.
        if (start > 0 && !isLineBreak(text[start - 1])) {
            continue;
        }
        std::size_t end = open;
        while (end < text.size() && !isLineBreak(text[end])) {
            ++end;
        }
        const std::string_view line = text.substr(start, end - start);
        const auto name = sectionName(line);
        if (!name) {
            // A '[' line without ']' is no header and stays part of the body.
            continue;
        }
        sections_.back().body = text.substr(bodyStart, start - bodyStart);
        // The header is kept whole, leading blanks and text after ']' included, so it is written
        // back as it was.
        sections_.emplace_back().header = line;
        // Only the first section of a name is found by name. A later one with the same name is
        // kept and written back, but never read or changed.
        firstSection_.try_emplace(*name, sections_.size() - 1);
        const bool crlf = end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n';
        bodyStart = std::min(text.size(), end + (crlf ? 2 : 1));
        // The search goes on past the header line. When the line runs to the end of the text, end
        // - 1 makes the next search start at the size and find nothing.
        open = end == text.size() ? end - 1 : end;
    }
    sections_.back().body = text.substr(bodyStart);
}

std::string_view ProfileDocument::stored(std::string line) {
    return storage_.emplace_back(std::move(line));
}

ProfileDocument::Section& ProfileDocument::opened(const Section& constSection) const {
    // The section lies in sections_, so its index gives the mutable one. Opening only changes how
    // the same text is held, which lets const readers open sections.
    Section& section = sections_[std::size_t(&constSection - sections_.data())];
    if (section.opened) {
        return section;
    }
    Lines lines(section.body);
    std::string_view line;
    std::string_view ending;
    while (lines.next(line, ending)) {
        const std::size_t index = section.lines.size();
        bool first = false;
        if (const std::size_t equals = line.find('='); equals != std::string_view::npos) {
            // try_emplace keeps the first line of a key; a later duplicate stays in the text but
            // is never read or changed.
            first = section.keyLines.try_emplace(trimBlanks(line.substr(0, equals)), index).second;
        }
        if (!trimBlanks(line).empty()) {
            // insertAt ends up after the last non-blank line. For the lines "a=1", "", "" it is 1,
            // so new keys go before trailing blank lines.
            section.insertAt = index + 1;
        }
        const LineEnd end = ending == "\n"     ? LineEnd::lineFeed
                            : ending == "\r\n" ? LineEnd::crLf
                            : ending == "\r"    ? LineEnd::carriageReturn
                                                : LineEnd::file;
        section.lines.push_back({line, first, end});
    }
    // The lines now hold the body's text; if the body stayed, text would write it twice.
    section.body = {};
    section.opened = true;
    return section;
}

const ProfileDocument::Section* ProfileDocument::find(std::string_view section) const {
    const auto found = firstSection_.find(section);
    return found == firstSection_.end() ? nullptr : &opened(sections_[found->second]);
}

ProfileDocument::Section& ProfileDocument::firstNamed(std::string_view section) {
    if (const auto found = firstSection_.find(section); found != firstSection_.end()) {
        // The existing section is returned unopened: setValue opens it, and setSection replaces
        // its content anyway.
        return sections_[found->second];
    }
    Section& added = sections_.emplace_back();
    added.header = stored("[" + std::string(section) + "]");
    added.opened = true;
    // The map's key is a view into the stored header, not the caller's view, so it stays valid
    // after the argument is gone.
    firstSection_.emplace(*sectionName(*added.header), sections_.size() - 1);
    return added;
}

std::optional<std::string_view> ProfileDocument::value(std::string_view section,
                                                       std::string_view key) const {
    const Section* found = find(section);
    if (found == nullptr) {
        return std::nullopt;
    }
    const auto line = found->keyLines.find(key);
    if (line == found->keyLines.end()) {
        return std::nullopt;
    }
    const std::string_view text = found->lines[line->second].text;
    // Every indexed line holds '=', so the value is everything after the first one, with blanks
    // and quotes left in.
    return text.substr(text.find('=') + 1);
}

std::vector<std::string> ProfileDocument::keys(std::string_view section) const {
    std::vector<std::string> result;
    if (const Section* found = find(section)) {
        for (const Line& line : found->lines) {
            // Only the first line of a key counts, so a duplicate key is named once.
            if (line.firstOfItsKey) {
                result.emplace_back(trimBlanks(line.text.substr(0, line.text.find('='))));
            }
        }
    }
    return result;
}

bool ProfileDocument::storable(std::string_view section, std::string_view key,
                               std::string_view value) {
    return storableSection(section) && storableLine(key, value);
}

bool ProfileDocument::storableSection(std::string_view section) {
    // A line break or ']' would end the header early, and sectionName trims blanks, so such a name
    // would not read back the same.
    return !holdsLineBreakOr(section, ']') && trimBlanks(section).size() == section.size();
}

bool ProfileDocument::storableKey(std::string_view key) {
    // A line break or "=" anywhere; a store checks tens of thousands of keys.
    static constexpr std::array<bool, 256> breaksTheKey = [] {
        std::array<bool, 256> breaks{};
        breaks['\n'] = breaks['\r'] = breaks['='] = true;
        return breaks;
    }();
    if (key.empty()) {
        // An empty key writes "=value", which opened reads back under the empty key.
        return true;
    }
    // Blanks at either end would be trimmed on reading, and a line starting with '[' could be
    // taken for a header.
    if (key.front() == ' ' || key.front() == '\t' || key.front() == '[' || key.back() == ' ' ||
        key.back() == '\t') {
        return false;
    }
    return std::none_of(key.begin(), key.end(),
                        [](char c) { return breaksTheKey[static_cast<unsigned char>(c)]; });
}

bool ProfileDocument::storableLine(std::string_view key, std::string_view value) {
    // An '=' in the value is fine, because the key ends at the first one.
    return storableKey(key) && !holdsLineBreak(value);
}

void ProfileDocument::setValue(std::string_view section, std::string_view key,
                               std::string_view value) {
    std::string text;
    text.reserve(key.size() + 1 + value.size());
    text.append(key).append(1, '=').append(value);
    const std::string_view line = stored(std::move(text));
    Section& target = opened(firstNamed(section));
    // Writing into an erased section makes it shown again.
    target.erased = false;
    if (const auto existing = target.keyLines.find(key); existing != target.keyLines.end()) {
        target.lines[existing->second].text = line; // its line end stays
        return;
    }
    // Only blank lines follow the insertion point, so no key line moves.
    target.lines.insert(target.lines.begin() + std::ptrdiff_t(target.insertAt), {line, true});
    // The key's view is taken from the stored line, so it outlives the caller's key.
    target.keyLines.emplace(line.substr(0, key.size()), target.insertAt);
    ++target.insertAt;
}

void ProfileDocument::setSection(std::string_view section, std::string lines) {
    // The lines arrive ending in '\n'. In a CR LF file each becomes CR LF, and the reserve allows
    // one extra byte per sixteen.
    if (lineEnd_ != "\n") {
        std::string withLineEnds;
        withLineEnds.reserve(lines.size() + lines.size() / 16);
        for (const char c : lines) {
            withLineEnds += c == '\n' ? lineEnd_ : std::string(1, c);
        }
        lines = std::move(withLineEnds);
    }
    Section& target = firstNamed(section);
    target.lines.clear();
    target.keyLines.clear();
    target.insertAt = 0;
    // The new body stays text until it is read, so a section written whole is only split into
    // lines if someone looks it up.
    target.opened = false;
    target.erased = false;
    target.body = stored(std::move(lines));
}

bool ProfileDocument::eraseSection(std::string_view section) {
    const auto found = firstSection_.find(section);
    // Returns false when there is no such section or it is already erased, so a repeated erase
    // reports no change.
    if (found == firstSection_.end() || sections_[found->second].erased) {
        return false;
    }
    Section& erased = sections_[found->second];
    erased.body = {};
    erased.lines.clear();
    erased.keyLines.clear();
    erased.insertAt = 0;
    // Marked opened with no lines, so nothing is parsed. The section keeps its place and its
    // index, so a later write fills it where it stood.
    erased.opened = true;
    erased.erased = true;
    return true;
}

std::string_view ProfileDocument::lineEnd(LineEnd end) const {
    switch (end) {
    case LineEnd::lineFeed:
        return "\n";
    case LineEnd::crLf:
        return "\r\n";
    case LineEnd::carriageReturn:
        return "\r";
    case LineEnd::file:
        break;
    }
    // A line read at the very end of the file, with no line end, or a line added later gets the
    // document's line end.
    return lineEnd_;
}

// Each line keeps the end it was read with, whether or not its section was
// opened; lines written end as the file's do.
std::string ProfileDocument::text() const {
    // The headerless first section and any erased section show no header.
    const auto shown = [](const Section& section) { return section.header && !section.erased; };
    // A section's text lacks its last line end only at the end of a file.
    const auto unended = [](const Section& section) {
        // Only a body at the end of the file, or one set without a final line end, is unended; it
        // gets the document's line end.
        return !section.body.empty() && !isLineBreak(section.body.back());
    };
    // The size is summed first so that the result is reserved only once.
    std::size_t size = 0;
    for (const Section& section : sections_) {
        size += shown(section) ? section.header->size() + lineEnd_.size() : 0;
        size += section.body.size() + (unended(section) ? lineEnd_.size() : 0);
        for (const Line& line : section.lines) {
            size += line.text.size() + lineEnd(line.end).size();
        }
    }
    std::string result;
    result.reserve(size);
    for (const Section& section : sections_) {
        if (shown(section)) {
            // A header always ends with the document's line end, whatever it was read with.
            result.append(*section.header).append(lineEnd_);
        }
        result.append(section.body);
        if (unended(section)) {
            result.append(lineEnd_);
        }
        for (const Line& line : section.lines) {
            result.append(line.text).append(lineEnd(line.end));
        }
    }
    return result;
}

} // namespace briefels
