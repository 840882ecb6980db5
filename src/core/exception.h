#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace briefels {

// The program's error: carries the Dutch text that the error report shows,
// and where known the way on, shown below it.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& text, std::string wayOn = {})
        : std::runtime_error(text), wayOn_(std::move(wayOn)) {}

    // What the user can do about it; empty where nothing is known to help.
    const std::string& wayOn() const { return wayOn_; }

private:
    std::string wayOn_;
};

} // namespace briefels
