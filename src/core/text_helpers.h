#pragma once

#include <string>
#include <string_view>

// Text is UTF-8 in std::string; comparisons stay byte by byte.
namespace briefels {

// Removes characters of code 32 or less at both ends.
std::string Trim(std::string_view text);
// The same without a copy: a view into the text. Inline, as the import
// calls it for every field.
inline std::string_view TrimmedView(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) {
        text.remove_prefix(1);
    }
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) {
        text.remove_suffix(1);
    }
    return text;
}

std::string IntToStr(long long value);

// The value of one hexadecimal digit, either case; -1 for any other character.
int hexDigitValue(char c);

// The whole text as a 32-bit decimal number (leading blanks and a sign
// allowed), or the default when it is not one.
int StrToIntDef(std::string_view text, int defaultValue);

// Unicode-aware upper case: "zoë" becomes "ZOË". Text that is not valid
// UTF-8 only has its ASCII letters changed, so no byte is lost.
std::string AnsiUpperCase(std::string_view text);

// Replaces the extension of the last path element, or appends one.
std::string ChangeFileExt(std::string_view fileName, std::string_view extension);

} // namespace briefels
