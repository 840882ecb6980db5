/*
 * Wraps the profile-file functions as typed reads and writes of one settings file, whose name is
 * fixed at construction. Every call reaches the file through profile::readValue, writeValue or
 * eraseSection inside reportingFailure. A failing call therefore shows a Dutch message naming the
 * key or section, then rethrows the same exception. Numbers and booleans are written as decimal
 * text, but reads also accept hexadecimal.
 */
#include "ini_file.h"

#include "exception.h"
#include "profile_file.h"
#include "text_helpers.h"
#include "user_message.h"

#include <charconv>

namespace briefels {

namespace {

// Values are read up to this many characters, as the profile functions do.
constexpr std::size_t maxValueLength = 2047;

// "0x1A" (more than two characters) is hexadecimal; everything else decimal.
int parseInteger(const std::string& stored, int defaultValue) {
    // Hexadecimal needs more than the prefix: "0x1A" gives 26, while "0x" alone goes to
    // StrToIntDef. Trailing characters or a value over 32 bits give the default, and "0xFFFFFFFF"
    // wraps to -1 in the cast.
    const std::string text = Trim(stored);
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        std::uint32_t value = 0;
        const char* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(text.data() + 2, end, value, 16);
        return (error == std::errc{} && stop == end) ? static_cast<int>(value) : defaultValue;
    }
    return StrToIntDef(text, defaultValue);
}

template <typename Operation>
auto reportingFailure(const std::string& shown, Operation&& operation) {
    // The return type follows the operation, void for writes; the bare throw passes on the
    // original exception after the message.
    try {
        return operation();
    } catch (const std::exception&) {
        ShowMessage(shown);
        throw;
    }
}

} // namespace

INIFILE::INIFILE(const std::string& fileName) {
    if (fileName.empty()) {
        ShowMessage("Ontbrekende naam voor INI-file");
        throw Exception("Ontbrekende naam voor INI-file");
    }
    fileName_ = fileName;
}

std::string INIFILE::ReadString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
    return reportingFailure("Fout bij lezen van " + key + " in INI-file", [&] {
        // A missing key gives the default, which is cut to the same length as a stored value.
        std::string value = profile::readValue(fileName_, section, key).value_or(defaultValue);
        if (value.size() > maxValueLength) {
            value.resize(maxValueLength);
        }
        return value;
    });
}

int INIFILE::ReadInteger(const std::string& section, const std::string& key,
                         int defaultValue) const {
    return reportingFailure("Fout bij lezen van " + key + " in INI-file", [&] {
        const auto stored = profile::readValue(fileName_, section, key);
        // The stored text is cut before parsing; the default is returned unparsed.
        return stored ? parseInteger(stored->substr(0, maxValueLength), defaultValue)
                      : defaultValue;
    });
}

bool INIFILE::ReadBool(const std::string& section, const std::string& key,
                       bool defaultValue) const {
    // Any nonzero number reads as true, "0x10" included; text that does not parse gives the
    // default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void INIFILE::WriteString(const std::string& section, const std::string& key,
                          const std::string& value) {
    reportingFailure("Kan " + key + " niet naar INI-file schrijven",
                     [&] { profile::writeValue(fileName_, section, key, value); });
}

void INIFILE::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, IntToStr(value));
}

void INIFILE::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void INIFILE::EraseSection(const std::string& section) {
    reportingFailure("Kan " + section + " niet uit INI-file wissen",
                     [&] { profile::eraseSection(fileName_, section); });
}

} // namespace briefels
