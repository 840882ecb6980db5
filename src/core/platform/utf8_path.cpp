/*
 * Converts between UTF-8 strings and paths through char8_t views, so std::filesystem reads the
 * bytes as UTF-8 and not in the narrow system encoding.
 */
#include "platform/utf8_path.h"

namespace briefels {

std::filesystem::path utf8Path(std::string_view utf8) {
    return std::filesystem::path(
        std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string utf8String(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace briefels
