#include "linux_process.h"

// Output becomes lines the same way however the process was started.
namespace briefels::test {

bool LinuxProcess::canReadLine() const {
    return pending_.find('\n') != std::string::npos;
}

std::string LinuxProcess::readLine() {
    const std::size_t end = pending_.find('\n');
    std::string line = pending_.substr(0, end);
    pending_.erase(0, end == std::string::npos ? end : end + 1);
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

} // namespace briefels::test
