#include "files/profile_document.h"

#include <algorithm>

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

char folded(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// The section name of a "[name]" line.
std::optional<std::string_view> sectionName(std::string_view line) {
    line = trimBlanks(line);
    const std::size_t close = line.find(']');
    if (line.empty() || line.front() != '[' || close == std::string_view::npos) {
        return std::nullopt;
    }
    return trimBlanks(line.substr(1, close - 1));
}

bool isLineBreak(char c) {
    return c == '\n' || c == '\r';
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

} // namespace

std::size_t ProfileDocument::FoldedHash::operator()(std::string_view name) const {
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
    if (text.find("\r\n") != std::string_view::npos) {
        lineEnd_ = "\r\n";
    }
    sections_.emplace_back();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size() && !isLineBreak(text[end])) {
            ++end;
        }
        const std::string_view line = text.substr(start, end - start);
        if (sectionName(line)) {
            sections_.emplace_back().header = line;
        } else {
            addLine(sections_.back(), line);
        }
        start = end + ((text.compare(end, 2, "\r\n") == 0) ? 2 : 1);
    }
    indexSections();
}

std::string_view ProfileDocument::stored(std::string line) {
    return storage_.emplace_back(std::move(line));
}

void ProfileDocument::addLine(Section& section, std::string_view line) {
    const std::size_t index = section.lines.size();
    bool first = false;
    if (const std::size_t equals = line.find('='); equals != std::string_view::npos) {
        first = section.keyLines.try_emplace(trimBlanks(line.substr(0, equals)), index).second;
    }
    if (!trimBlanks(line).empty()) {
        section.insertAt = index + 1;
    }
    section.lines.push_back({line, first});
}

void ProfileDocument::indexSections() {
    firstSection_.clear();
    for (std::size_t i = 1; i < sections_.size(); ++i) {
        firstSection_.try_emplace(*sectionName(*sections_[i].header), i);
    }
}

const ProfileDocument::Section* ProfileDocument::find(std::string_view section) const {
    const auto found = firstSection_.find(section);
    return found == firstSection_.end() ? nullptr : &sections_[found->second];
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
    return text.substr(text.find('=') + 1);
}

std::vector<std::string> ProfileDocument::keys(std::string_view section) const {
    std::vector<std::string> result;
    if (const Section* found = find(section)) {
        for (const Line& line : found->lines) {
            if (line.firstOfItsKey) {
                result.emplace_back(trimBlanks(line.text.substr(0, line.text.find('='))));
            }
        }
    }
    return result;
}

bool ProfileDocument::storable(std::string_view section, std::string_view key,
                               std::string_view value) {
    const bool sectionFits = !holdsLineBreakOr(section, ']') && trimBlanks(section) == section;
    const bool keyFits = !holdsLineBreakOr(key, '=') && trimBlanks(key) == key &&
                         (key.empty() || key.front() != '[');
    return sectionFits && keyFits && !holdsLineBreakOr(value, '\n');
}

void ProfileDocument::setValue(std::string_view section, std::string_view key,
                               std::string_view value) {
    std::string text;
    text.reserve(key.size() + 1 + value.size());
    text.append(key).append(1, '=').append(value);
    const std::string_view line = stored(std::move(text));
    const auto found = firstSection_.find(section);
    if (found == firstSection_.end()) {
        Section& added = sections_.emplace_back();
        added.header = stored("[" + std::string(section) + "]");
        addLine(added, line);
        firstSection_.emplace(*sectionName(*added.header), sections_.size() - 1);
        return;
    }
    Section& target = sections_[found->second];
    target.erased = false;
    if (const auto existing = target.keyLines.find(key); existing != target.keyLines.end()) {
        target.lines[existing->second].text = line;
        return;
    }
    // Only blank lines follow the insertion point, so no key line moves.
    target.lines.insert(target.lines.begin() + std::ptrdiff_t(target.insertAt), {line, true});
    target.keyLines.emplace(line.substr(0, key.size()), target.insertAt);
    ++target.insertAt;
}

bool ProfileDocument::eraseSection(std::string_view section) {
    const auto found = firstSection_.find(section);
    if (found == firstSection_.end() || sections_[found->second].erased) {
        return false;
    }
    Section& erased = sections_[found->second];
    erased.lines.clear();
    erased.keyLines.clear();
    erased.insertAt = 0;
    erased.erased = true;
    return true;
}

std::string ProfileDocument::text() const {
    std::size_t size = 0;
    const auto shown = [](const Section& section) { return section.header && !section.erased; };
    for (const Section& section : sections_) {
        size += shown(section) ? section.header->size() + lineEnd_.size() : 0;
        for (const Line& line : section.lines) {
            size += line.text.size() + lineEnd_.size();
        }
    }
    std::string result;
    result.reserve(size);
    const auto append = [&](std::string_view line) {
        result += line;
        result += lineEnd_;
    };
    for (const Section& section : sections_) {
        if (shown(section)) {
            append(*section.header);
        }
        for (const Line& line : section.lines) {
            append(line.text);
        }
    }
    return result;
}

} // namespace briefels
