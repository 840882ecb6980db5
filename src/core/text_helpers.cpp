/*
 * Small text conversions: trimming, integer to and from text, hex digit values, upper case and
 * file name extensions. Each function stands alone and keeps no state.
 */
#include "text_helpers.h"

#include <charconv>
#include <limits>

#include <QByteArrayView>
#include <QString>

namespace briefels {

std::string Trim(std::string_view text) {
    return std::string(TrimmedView(text));
}

std::string IntToStr(long long value) {
    return std::to_string(value);
}

// Returns -1 for anything that is not a hex digit, so the caller can check validity with the same
// call.
int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Leading spaces and tabs and one '+' are accepted; trailing text, an empty number or a value
// outside int all give defaultValue: " +42" gives 42, "12a" and "3000000000" give defaultValue.
int StrToIntDef(std::string_view text, int defaultValue) {
    std::size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) {
        ++start;
    }
    text.remove_prefix(start);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // from_chars would read "+-5" as -5 once the '+' is removed, so that case is refused here.
        if (!text.empty() && text.front() == '-') {
            return defaultValue;
        }
    }
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || stop != end ||
        value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        return defaultValue;
    }
    return static_cast<int>(value);
}

std::string AnsiUpperCase(std::string_view text) {
    // Valid UTF-8 goes through Qt, so "één" becomes "ÉÉN"; any other byte string gets only its
    // ASCII letters raised, leaving its other bytes unchanged.
    if (QByteArrayView(text.data(), qsizetype(text.size())).isValidUtf8()) {
        const QByteArray upper =
            QString::fromUtf8(text.data(), qsizetype(text.size())).toUpper().toUtf8();
        return std::string(upper.constData(), std::size_t(upper.size()));
    }
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') {
            c = char(c - 'a' + 'A');
        }
    }
    return result;
}

std::string ChangeFileExt(std::string_view fileName, std::string_view extension) {
    // The dot only counts when it lies in the last path element: "dir/a.b/file" keeps its whole
    // name and gets the extension added, while "/x/report.txt" with ".log" gives "/x/report.log".
    const std::size_t elementStart = fileName.find_last_of('/') + 1; // npos + 1 == 0
    const std::size_t dot = fileName.find_last_of('.');
    const std::size_t stemEnd =
        (dot != std::string_view::npos && dot >= elementStart) ? dot : fileName.size();
    std::string result(fileName.substr(0, stemEnd));
    result += extension;
    return result;
}

} // namespace briefels
