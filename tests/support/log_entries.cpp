/*
 * Reads a log file into its entries. Each line must end in CRLF and start with a bracketed stamp,
 * which is dropped together with the space after it. A missing file gives no entries. A malformed
 * line fails the current test but is still kept whole.
 */
#include "log_entries.h"

#include "temp_dir.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace briefels::test {

std::vector<std::string> logEntries(const std::string& fileName) {
    std::vector<std::string> entries;
    if (!std::filesystem::exists(fileName)) {
        return entries;
    }
    const std::string content = readFile(fileName);
    std::size_t start = 0;
    while (start < content.size()) {
        const std::size_t end = content.find("\r\n", start);
        const std::string line = content.substr(start, end - start);
        const std::size_t stamp = line.find("] ");
        EXPECT_TRUE(end != std::string::npos && line.front() == '[' && stamp != std::string::npos)
            << "not a log line: " << line;
        entries.push_back(stamp == std::string::npos ? line : line.substr(stamp + 2));
        start = end == std::string::npos ? content.size() : end + 2;
    }
    return entries;
}

} // namespace briefels::test
