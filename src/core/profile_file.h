#pragma once

#include <optional>
#include <string>

// The INI text format on disk: "[section]" lines, "key=value" lines below them.
// Section and key names compare without regard to case; values are bytes kept as
// they are. Every change rewrites the whole file through a temporary file beside
// it, flushed to disk and renamed over the old one, so a crash or a full disk
// never leaves half a file. Other lines, comments and order stay as they were.
namespace briefels::profile {

// The value, or nothing when the file, the section or the key is missing.
std::optional<std::string> readValue(const std::string& fileName, const std::string& section,
                                     const std::string& key);

// Both throw Exception("Unable to write to " + fileName) when the file cannot be written.
void writeValue(const std::string& fileName, const std::string& section, const std::string& key,
                const std::string& value);
void eraseSection(const std::string& fileName, const std::string& section);

} // namespace briefels::profile
