/*
 * Steps a 32-bit linear congruential state; next yields bits 16 to 30, and below joins two such
 * outputs into a 30-bit value before reducing it.
 */
#include "draw/random_generator.h"

namespace briefels {

void RandomGenerator::seed(std::uint32_t value) {
    state_ = value;
    next();
}

int RandomGenerator::next() {
    state_ = state_ * 22695477u + 1u; // wraps modulo 2^32
    return static_cast<int>((state_ >> 16) & 0x7FFFu);
}

std::size_t RandomGenerator::below(std::size_t bound) {
    const auto high = static_cast<std::size_t>(next());
    return ((high << 15) | static_cast<std::size_t>(next())) % bound;
}

} // namespace briefels
