#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace briefels {

// The program keeps every file name as UTF-8. The system gets it as a path in
// its own form: the same bytes on Linux, UTF-16 for Windows' wide-character
// calls, so that a folder "Sinterklaas 2026 – Zoë" does not go through the
// ANSI code page.
std::filesystem::path utf8Path(std::string_view utf8);
std::string utf8String(const std::filesystem::path& path);

} // namespace briefels
