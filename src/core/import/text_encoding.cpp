#include "import/text_encoding.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include <QByteArrayView>

namespace briefels {

namespace {

// Bytes 0x80 to 0x9f of Windows-1252; the others are Latin-1.
constexpr std::array<char16_t, 32> windows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr char32_t replacementCharacter = 0xFFFD;

char32_t windows1252Character(char byte) {
    const auto code = static_cast<unsigned char>(byte);
    return code >= 0x80 && code < 0xa0 ? windows1252High[code - 0x80] : char32_t(code);
}

std::size_t utf8Length(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

void appendUtf8(std::string& text, char32_t c) {
    if (c < 0x80) {
        text += char(c);
    } else if (c < 0x800) {
        text += char(0xC0 | (c >> 6));
        text += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += char(0xE0 | (c >> 12));
        text += char(0x80 | ((c >> 6) & 0x3F));
        text += char(0x80 | (c & 0x3F));
    } else {
        text += char(0xF0 | (c >> 18));
        text += char(0x80 | ((c >> 12) & 0x3F));
        text += char(0x80 | ((c >> 6) & 0x3F));
        text += char(0x80 | (c & 0x3F));
    }
}

// Calls take for every character of UTF-16 text; a lone surrogate is U+FFFD
// and an odd last byte is dropped.
template <typename Take>
void forEachUtf16Character(std::string_view bytes, bool bigEndian, Take take) {
    const auto unit = [&](std::size_t i) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? char32_t(first << 8 | second) : char32_t(second << 8 | first);
    };
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char32_t c = unit(i);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
            const char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                take(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        take(c >= 0xD800 && c < 0xE000 ? replacementCharacter : c);
    }
}

// Sized first, so that a large file is converted without growing twice.
std::string fromUtf16(std::string_view bytes, bool bigEndian) {
    std::size_t length = 0;
    forEachUtf16Character(bytes, bigEndian, [&](char32_t c) { length += utf8Length(c); });
    std::string text;
    text.reserve(length);
    forEachUtf16Character(bytes, bigEndian, [&](char32_t c) { appendUtf8(text, c); });
    return text;
}

std::string keptOrWindows1252(std::string&& bytes) {
    return isValidUtf8(bytes) ? std::move(bytes) : windows1252ToUtf8(bytes);
}

} // namespace

bool isValidUtf8(std::string_view bytes) {
    return QByteArrayView(bytes.data(), qsizetype(bytes.size())).isValidUtf8();
}

std::string windows1252ToUtf8(std::string_view bytes) {
    std::size_t length = 0;
    for (const char byte : bytes) {
        length += utf8Length(windows1252Character(byte));
    }
    std::string text;
    text.reserve(length);
    for (const char byte : bytes) {
        appendUtf8(text, windows1252Character(byte));
    }
    return text;
}

std::string utf8OrWindows1252(std::string_view bytes) {
    return isValidUtf8(bytes) ? std::string(bytes) : windows1252ToUtf8(bytes);
}

std::string decodeTextFile(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        return utf8OrWindows1252(bytes.substr(3));
    }
    if (bytes.starts_with("\xFF\xFE")) {
        return fromUtf16(bytes.substr(2), false);
    }
    if (bytes.starts_with("\xFE\xFF")) {
        return fromUtf16(bytes.substr(2), true);
    }
    return utf8OrWindows1252(bytes);
}

std::optional<std::string> decodeIfText(std::string bytes) {
    const std::string_view view = bytes;
    if (view.starts_with("\xEF\xBB\xBF") || view.starts_with("\xFF\xFE") ||
        view.starts_with("\xFE\xFF")) {
        return decodeTextFile(view);
    }
    // Most files hold no zero byte at all, which memchr tells fastest.
    if (std::memchr(view.data(), '\0', view.size()) == nullptr) {
        return keptOrWindows1252(std::move(bytes));
    }
    std::array<std::size_t, 2> zeros{}; // at even and at odd positions
    for (std::size_t i = 0; i < view.size(); ++i) {
        zeros[i % 2] += view[i] == '\0' ? 1 : 0;
    }
    // Text in Latin letters has a zero byte in most of its UTF-16 code units,
    // all on one side; text with stray zero bytes is no such file.
    const std::size_t units = view.size() / 2;
    for (const bool bigEndian : {false, true}) {
        const std::size_t high = zeros[bigEndian ? 0 : 1];
        const std::size_t low = zeros[bigEndian ? 1 : 0];
        if (view.size() % 2 == 0 && high * 2 >= units && low * 8 <= high) {
            return fromUtf16(view, bigEndian);
        }
    }
    return std::nullopt;
}

} // namespace briefels
