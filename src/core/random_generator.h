#pragma once

#include <cstdint>

namespace briefels {

// The draw's linear congruential generator: numbers 0..32767.
class RandomGenerator {
public:
    void seed(std::uint32_t value);
    int next();

private:
    std::uint32_t state_ = 0;
};

} // namespace briefels
