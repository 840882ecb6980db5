#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace briefels {

bool isValidUtf8(std::string_view bytes);

// Every byte as its Windows-1252 character. The five bytes that code page
// leaves unassigned become the control characters of the same number.
std::string windows1252ToUtf8(std::string_view bytes);

// The bytes as UTF-8 when they are valid UTF-8, else read as Windows-1252.
std::string utf8OrWindows1252(std::string_view bytes);

// The text of a file written by another program: a byte-order mark says
// UTF-8 or UTF-16 and is dropped; without one the text is UTF-8 when valid,
// else Windows-1252.
std::string decodeTextFile(std::string_view bytes);

// The text of a file that must be text (an address list, the template), as
// decodeTextFile reads it; UTF-16 without a byte-order mark is also
// recognised, by its zero bytes. Nothing when zero bytes remain that are no
// UTF-16: such a file is no text. UTF-8 is given back in the buffer it came
// in, so a large file is not held twice.
std::optional<std::string> decodeIfText(std::string bytes);

} // namespace briefels
