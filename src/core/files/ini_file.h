#pragma once

#include "files/profile_document.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace briefels {

// A value is read up to this many bytes, as the Windows profile functions read
// it, so no longer one is stored: it would not read back whole.
inline constexpr std::size_t maxStoredValueLength = 2047;

// Typed access to the settings file for one load or one store. The file is
// read once, by the constructor; reads and writes then work on that copy. A
// store is one unit: its writes reach the disk together, as one atomic replace
// of the file, when UpdateFile is called at its end. An INIFILE that goes
// without UpdateFile (a store that failed half-way) leaves the file as it was.
// A failure is shown to the user and then passed on.
class INIFILE {
public:
    explicit INIFILE(const std::string& fileName);
    INIFILE(const INIFILE&) = delete;
    INIFILE& operator=(const INIFILE&) = delete;

    bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;
    int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const;
    // Text is UTF-8 where the stored value is, else Windows-1252, as the
    // Windows program wrote it. Blanks and tabs around a value and one pair of
    // quotes around it are not part of it, as with the Windows profile functions.
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    // The stored bytes as they are, for a value that is no text; empty when missing.
    std::string ReadBytes(const std::string& section, const std::string& key) const;
    // The indexes of a numbered list in the section: each i below the count
    // stored under countKey for which the section holds the key prefix
    // followed by i in decimal (as IntToStr writes it), ascending. A count
    // that is no usable whole number (missing, no number, too large for one,
    // below zero) counts as absent: every index there counts, so that a list
    // is never read shorter than it stands. Only keys that are there are
    // looked at: a count far above them costs nothing.
    std::vector<int> ReadIndexes(const std::string& section, const std::string& countKey,
                                 const std::string& prefix) const;
    // The key names of the section, in file order, each once.
    std::vector<std::string> ReadKeys(const std::string& section) const;

    // Refused at once (shown and raised) when the file could not hold the
    // value or it is longer than a read gives back, so a store never writes
    // part of what it was given. Text is written as UTF-8.
    void WriteBool(const std::string& section, const std::string& key, bool value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    void WriteString(const std::string& section, const std::string& key, const std::string& value);

    void EraseSection(const std::string& section);

    // The keys and values of one section, in order, gathered for WriteSection.
    class SectionLines {
    public:
        void reserve(std::size_t bytes) { lines_.reserve(bytes); }
        // Whether a value holds a line break is looked for in all of them at
        // once, by WriteSection: one pass over the lines costs far less.
        void add(std::string_view key, std::string_view value);

    private:
        friend class INIFILE;
        // The key of the first line that could not be stored, or empty.
        std::string refused() const;

        std::string lines_;
        std::vector<std::size_t> starts_; // where each line starts
        std::string firstKey_;
        std::string refusedKey_; // a key, or a value too long; no line is added after it
    };

    // EraseSection, then the lines' keys and values, as one edit: each
    // refused as WriteString refuses it, before anything is written. A
    // section of thousands of keys costs a fraction of writing them one by one.
    void WriteSection(const std::string& section, SectionLines&& lines);

    // Writes the changes made since the last UpdateFile to the disk, all or
    // nothing. A failure names the store's first written key (or its erased
    // section when it wrote none), and the file keeps its old content.
    void UpdateFile();

    const std::string& FileName() const { return fileName_; }

private:
    void checkWritable(const std::string& section, const std::string& key,
                       const std::string& value) const;
    [[noreturn]] void refuseWrite(const std::string& key) const;
    void keyWritten(const std::string& key);

    std::string fileName_;
    ProfileDocument document_;
    bool unreadable_ = false; // there, but not readable: writing it would lose it
    bool changed_ = false;
    bool keyWritten_ = false;
    std::string failureText_; // what a failing UpdateFile shows
};

} // namespace briefels
