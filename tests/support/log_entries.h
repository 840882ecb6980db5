#pragma once

#include <string>
#include <vector>

namespace briefels::test {

// The texts of the log file's lines, each without its "[date:time] " stamp and
// its CR LF. Empty when there is no log file.
std::vector<std::string> logEntries(const std::string& fileName);

} // namespace briefels::test
