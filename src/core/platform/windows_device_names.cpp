/*
 * Decides whether a path's last element names a Windows device. The element is cut at its first
 * dot or colon and trailing spaces are dropped. What remains is compared, ignoring ASCII case,
 * with the fixed device names and the COM and LPT families.
 */
#include "platform/windows_device_names.h"

#include <array>

namespace briefels {

namespace {

bool sameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// COM or LPT must be followed by exactly one digit or one of the superscripts ¹ ² ³, which are two
// bytes each in UTF-8. So "COM10" fails, with two characters after the prefix, and "lpt²" passes.
bool isNumberedPort(std::string_view base, std::string_view kind) {
    if (base.size() < kind.size() + 1 || !sameIgnoringAsciiCase(base.substr(0, kind.size()), kind)) {
        return false;
    }
    const std::string_view number = base.substr(kind.size());
    constexpr std::array<std::string_view, 3> superscripts = {"\u00b9", "\u00b2", "\u00b3"};
    for (const std::string_view superscript : superscripts) {
        if (number == superscript) {
            return true;
        }
    }
    return number.size() == 1 && number[0] >= '0' && number[0] <= '9';
}

} // namespace

bool isWindowsDeviceName(std::string_view path) {
    std::string_view base = path.substr(path.find_last_of("/\\") + 1); // npos + 1 == 0
    // Example: "dir\\COM1 .ini" gives "COM1 .ini", then "COM1 ", and after the loop "COM1".
    base = base.substr(0, base.find_first_of(".:"));
    while (!base.empty() && base.back() == ' ') {
        base.remove_suffix(1);
    }
    constexpr std::array<std::string_view, 6> devices = {"CON", "PRN",    "AUX",
                                                         "NUL", "CONIN$", "CONOUT$"};
    for (const std::string_view device : devices) {
        if (sameIgnoringAsciiCase(base, device)) {
            return true;
        }
    }
    return isNumberedPort(base, "COM") || isNumberedPort(base, "LPT");
}

} // namespace briefels
