/*
 * Fixes the output of RandomGenerator: the first values after seed 0, seed 1 giving the same
 * values one step later, `next()` staying within 0..32767, and `below(bound)` reaching every value
 * under its bound. `firstNumbers` seeds a new generator and collects the first `count` results of
 * `next()`.
 */
#include "draw/random_generator.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace briefels {
namespace {

std::vector<int> firstNumbers(std::uint32_t seed, int count) {
    RandomGenerator random;
    random.seed(seed);
    std::vector<int> numbers;
    for (int i = 0; i < count; ++i) {
        numbers.push_back(random.next());
    }
    return numbers;
}

TEST(RandomGeneratorTest, SeedZeroGivesTheKnownSequence) {
    EXPECT_EQ(firstNumbers(0, 6), (std::vector<int>{346, 130, 10982, 1090, 11656, 7117}));
}

TEST(RandomGeneratorTest, SeedOneRunsOneStepBehindSeedZero) {
    EXPECT_EQ(firstNumbers(1, 5), (std::vector<int>{130, 10982, 1090, 11656, 7117}));
}

TEST(RandomGeneratorTest, NumbersStayWithinFifteenBits) {
    RandomGenerator random;
    // The largest 32-bit seed serves as the edge case for the range check.
    random.seed(0xFFFFFFFFu);
    for (int i = 0; i < 10000; ++i) {
        const int n = random.next();
        ASSERT_GE(n, 0);
        ASSERT_LE(n, 32767);
    }
}

TEST(RandomGeneratorTest, BelowReachesEveryNumberUnderItsBoundAndNoOther) {
    for (const std::size_t bound : {std::size_t(1), std::size_t(7), std::size_t(40000)}) {
        RandomGenerator random;
        random.seed(3);
        std::vector<bool> seen(bound);
        // Forty draws per possible value are made for each bound. The bound 40000 is above 32767,
        // so `below` must also return values that no single `next()` result can reach.
        for (std::size_t i = 0; i < 40 * bound; ++i) {
            const std::size_t n = random.below(bound);
            ASSERT_LT(n, bound);
            seen[n] = true;
        }
        EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0) << "bound " << bound;
    }
}

} // namespace
} // namespace briefels
