#pragma once

#include <cstddef>
#include <cstdint>

namespace briefels {

// The draw's linear congruential generator: numbers 0..32767.
class RandomGenerator {
public:
    void seed(std::uint32_t value);
    int next();
    // A number from 0 to bound - 1, out of two steps, so any list length fits.
    std::size_t below(std::size_t bound);

private:
    std::uint32_t state_ = 0;
};

} // namespace briefels
