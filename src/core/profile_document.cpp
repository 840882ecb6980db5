/*
 * Keeps an INI-style text as a list of sections, each with its header line and its raw lines, so
 * that changing values leaves the rest of the text as it was. The constructor splits the text into
 * lines and starts a new section at each "[name]" line; lines before the first header go to a
 * section with no header at index 0. addLine indexes each key line under its folded key and tracks
 * where new keys go, and indexSections maps each folded section name to the first section of that
 * name. value, keys and setValue use these indexes, ignoring ASCII case, and text writes every
 * line back with the line end found in the input.
 */
#include "profile_document.h"

namespace briefels {

namespace {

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

std::string folded(std::string_view name) {
    std::string result(name);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    return result;
}

// The section name of a "[name]" line.
std::optional<std::string_view> sectionName(std::string_view line) {
    line = trimBlanks(line);
    const std::size_t close = line.find(']');
    // The header need not end at ']': "[mail] ; note" is a header named mail, while a line with
    // '[' but no ']' is an ordinary line.
    if (line.empty() || line.front() != '[' || close == std::string_view::npos) {
        return std::nullopt;
    }
    return trimBlanks(line.substr(1, close - 1));
}

bool hasAny(std::string_view text, std::string_view characters) {
    return text.find_first_of(characters) != std::string_view::npos;
}

} // namespace

ProfileDocument::ProfileDocument(std::string_view text) {
    // A single CRLF anywhere makes every line of the output end in CRLF.
    if (text.find("\r\n") != std::string_view::npos) {
        lineEnd_ = "\r\n";
    }
    sections_.emplace_back();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(start, end - start);
        if (sectionName(line)) {
            sections_.emplace_back().header = std::string(line);
        } else {
            addLine(sections_.back(), std::string(line));
        }
        // A CRLF pair is stepped over as one break, a lone CR or LF as one each: "a\r\n\nb" gives
        // "a", "" and "b". A final break adds no empty line.
        start = end + ((text.compare(end, 2, "\r\n") == 0) ? 2 : 1);
    }
    indexSections();
}

void ProfileDocument::addLine(Section& section, std::string line) {
    const std::size_t index = section.lines.size();
    if (const std::size_t equals = line.find('='); equals != std::string::npos) {
        // try_emplace keeps the first line of a repeated key, so value and setValue only ever see
        // the first, and later ones stay untouched.
        section.keyLines.try_emplace(folded(trimBlanks(std::string_view(line).substr(0, equals))),
                                     index);
    }
    if (!trimBlanks(line).empty()) {
        // insertAt sits just after the last non-blank line, so a key added later goes above the
        // trailing blank lines that separate sections.
        section.insertAt = index + 1;
    }
    section.lines.push_back(std::move(line));
}

void ProfileDocument::indexSections() {
    firstSection_.clear();
    for (std::size_t i = 1; i < sections_.size(); ++i) {
        // Index 0 is skipped because only that section, the lines before any header, has no
        // header. Every other header came from a line that sectionName accepted, so the
        // dereference holds, and with repeated names the first section wins.
        firstSection_.try_emplace(folded(*sectionName(*sections_[i].header)), i);
    }
}

const ProfileDocument::Section* ProfileDocument::find(std::string_view section) const {
    const auto found = firstSection_.find(folded(section));
    return found == firstSection_.end() ? nullptr : &sections_[found->second];
}

std::optional<std::string_view> ProfileDocument::value(std::string_view section,
                                                       std::string_view key) const {
    const Section* found = find(section);
    if (found == nullptr) {
        return std::nullopt;
    }
    const auto line = found->keyLines.find(folded(key));
    if (line == found->keyLines.end()) {
        return std::nullopt;
    }
    const std::string_view text = found->lines[line->second];
    // The value is everything after the first '=', blanks included: "name = x " gives " x ".
    return text.substr(text.find('=') + 1);
}

std::vector<std::string> ProfileDocument::keys(std::string_view section) const {
    std::vector<std::string> result;
    const Section* found = find(section);
    if (found == nullptr) {
        return result;
    }
    for (std::size_t i = 0; i < found->lines.size(); ++i) {
        const std::string_view line = found->lines[i];
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const std::string_view key = trimBlanks(line.substr(0, equals));
        // Only the line that keyLines points to is listed, so a repeated key appears once, spelled
        // as on its first line.
        if (found->keyLines.at(folded(key)) == i) {
            result.emplace_back(key);
        }
    }
    return result;
}

bool ProfileDocument::storable(std::string_view section, std::string_view key,
                               std::string_view value) {
    // These rules keep a stored entry readable when the text is parsed again: a ']' or line break
    // in the section, or an '=' or leading '[' in the key, would split the entry or make it look
    // like a header.
    const bool sectionFits = !hasAny(section, "\r\n]") && trimBlanks(section) == section;
    const bool keyFits =
        !hasAny(key, "\r\n=") && trimBlanks(key) == key && (key.empty() || key.front() != '[');
    return sectionFits && keyFits && !hasAny(value, "\r\n");
}

void ProfileDocument::setValue(std::string_view section, std::string_view key,
                               std::string_view value) {
    // The new line has no blanks around '=' and keeps the key's case as given, whatever the line
    // it replaces looked like.
    std::string line = std::string(key) + "=" + std::string(value);
    const auto found = firstSection_.find(folded(section));
    if (found == firstSection_.end()) {
        // A new section goes at the end of the document, with its header built from the name as
        // given.
        Section& added = sections_.emplace_back();
        added.header = "[" + std::string(section) + "]";
        addLine(added, std::move(line));
        firstSection_.emplace(folded(section), sections_.size() - 1);
        return;
    }
    Section& target = sections_[found->second];
    if (const auto existing = target.keyLines.find(folded(key));
        existing != target.keyLines.end()) {
        // The line keeps its place, and its keyLines entry stays valid because only its text
        // changes.
        target.lines[existing->second] = std::move(line);
        return;
    }
    // Only blank lines follow the insertion point, so no key line moves.
    target.lines.insert(target.lines.begin() + std::ptrdiff_t(target.insertAt), std::move(line));
    target.keyLines.emplace(folded(key), target.insertAt);
    ++target.insertAt;
}

bool ProfileDocument::eraseSection(std::string_view section) {
    const std::string name = folded(section);
    const auto before = sections_.size();
    std::erase_if(sections_, [&](const Section& s) {
        // Every section with that name is removed, repeated ones included; the section at index 0
        // has no header and always stays.
        return s.header && folded(*sectionName(*s.header)) == name;
    });
    if (sections_.size() == before) {
        return false;
    }
    // Erasing shifts the sections' positions, so the whole name index is built again.
    indexSections();
    return true;
}

// Every line gets lineEnd_, the last one too, so a text without a final line break gains one.
std::string ProfileDocument::text() const {
    std::string result;
    const auto append = [&](std::string_view line) {
        result += line;
        result += lineEnd_;
    };
    for (const Section& section : sections_) {
        if (section.header) {
            append(*section.header);
        }
        for (const std::string& line : section.lines) {
            append(line);
        }
    }
    return result;
}

} // namespace briefels
