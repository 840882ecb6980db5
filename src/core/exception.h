#pragma once

#include <stdexcept>
#include <string>

namespace briefels {

// The program's error: carries the Dutch text that the error report shows.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& text) : std::runtime_error(text) {}
};

} // namespace briefels
