#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace briefels {

// The INI text format in memory: "[section]" lines, "key=value" lines below
// them. Section and key names compare without regard to (ASCII) case, values
// are bytes kept as they are, and only the first section of a name and the
// first key of a name in it count. A line ends at a line feed, a carriage
// return and line feed, or a lone carriage return. Edits keep every other line,
// comment and blank line as it was. Lookups and edits cost no more than the
// size of what they touch, so a whole file loads and stores in linear time. A
// section is kept as the text it was read as until something looks into it:
// a store that rewrites one section leaves the others as text and never cuts
// the old one into lines.
class ProfileDocument {
public:
    explicit ProfileDocument(std::string text = {});
    ProfileDocument(ProfileDocument&&) noexcept = default;
    ProfileDocument& operator=(ProfileDocument&&) noexcept = default;
    ProfileDocument(const ProfileDocument&) = delete; // its lines point into its own storage
    ProfileDocument& operator=(const ProfileDocument&) = delete;

    std::optional<std::string_view> value(std::string_view section, std::string_view key) const;

    // The key names of the section, in file order, each name once.
    std::vector<std::string> keys(std::string_view section) const;

    // Whether a line written for these would read back as exactly them; a
    // line break, for one, would add lines of its own to the file.
    static bool storable(std::string_view section, std::string_view key, std::string_view value);
    // The same in parts, for many keys of one section.
    static bool storableSection(std::string_view section);
    static bool storableKey(std::string_view key);
    static bool storableLine(std::string_view key, std::string_view value);

    // Replaces the key's value or adds the key (after the section's last
    // non-blank line) or the section (at the end). Only for storable input.
    void setValue(std::string_view section, std::string_view key, std::string_view value);

    // Makes lines the whole content of the first section of that name (a
    // new one at the end when there is none): "key=value" lines, each ended
    // by a line feed, storable and of keys that differ. Where the keys are
    // many, this costs far less than setting them one by one.
    void setSection(std::string_view section, std::string lines);

    // Removes the first section of that name with its keys, as the Windows
    // profile functions erase one: a later section of the name stays as it is
    // (reads never look at it), and what is written to the name next goes
    // where the erased one stood. False when there was none.
    bool eraseSection(std::string_view section);

    // The whole file; a file read with CR LF line ends keeps them.
    std::string text() const;

private:
    // Names compare and hash without regard to ASCII case. The views point
    // into storage_, so they stay valid.
    struct FoldedHash {
        std::size_t operator()(std::string_view name) const;
    };
    struct FoldedEqual {
        bool operator()(std::string_view a, std::string_view b) const;
    };
    using NameIndex = std::unordered_map<std::string_view, std::size_t, FoldedHash, FoldedEqual>;

    // How a line ends: as it was read, or with the file's line end.
    enum class LineEnd : unsigned char { file, lineFeed, crLf, carriageReturn };
    struct Line {
        std::string_view text;
        bool firstOfItsKey = false; // the key line that counts
        LineEnd end = LineEnd::file;
    };
    struct Section {
        std::optional<std::string_view> header; // none for the lines before the first section
        // Until the section is opened, its lines as text, each with the line
        // end it was read or written with.
        std::string_view body;
        bool opened = false;
        std::vector<Line> lines;  // once opened
        NameIndex keyLines;       // key name -> line, once opened
        std::size_t insertAt = 0; // after the last non-blank line, once opened
        bool erased = false;      // gone from the file until a key is written to it
    };

    const Section* find(std::string_view section) const;
    // The section cut into lines with its keys indexed, from here on.
    Section& opened(const Section& section) const;
    Section& firstNamed(std::string_view section);
    std::string_view stored(std::string line);
    std::string_view lineEnd(LineEnd end) const;

    // The file as read and every line written since; a deque, so that the
    // lines' views stay valid as it grows.
    std::deque<std::string> storage_;
    // Opening a section on a lookup changes nothing of what it holds.
    mutable std::vector<Section> sections_;
    NameIndex firstSection_; // section name -> index
    std::string lineEnd_ = "\n";
};

} // namespace briefels
