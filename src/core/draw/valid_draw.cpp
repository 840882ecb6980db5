#include "draw/valid_draw.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <utility>

namespace briefels {

namespace {

constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

// Swaps per participant when mixing a found draw.
constexpr std::size_t mixingRounds = 20;

class Matching {
public:
    Matching(const DrawRules& rules, const std::vector<std::size_t>& order)
        : rules_(rules), order_(order), takerOf_(rules.size(), none), giverOf_(rules.size(), none),
          level_(rules.size()), next_(rules.size()) {}

    DrawByPosition find() {
        std::size_t matched = 0;
        while (layer()) {
            std::fill(next_.begin(), next_.end(), 0);
            for (const std::size_t giver : order_) {
                if (takerOf_[giver] == none && augment(giver)) {
                    ++matched;
                }
            }
        }
        return matched == rules_.size() ? takerOf_ : DrawByPosition();
    }

private:
    // Levels the givers by their distance from a free giver along alternating
    // paths; true when such a path reaches a free taker.
    bool layer() {
        std::vector<std::size_t> queue;
        for (const std::size_t giver : order_) {
            level_[giver] = takerOf_[giver] == none ? 0 : none;
            if (level_[giver] == 0) {
                queue.push_back(giver);
            }
        }
        bool reachesFreeTaker = false;
        for (std::size_t q = 0; q < queue.size(); ++q) {
            const std::size_t giver = queue[q];
            for (const std::size_t taker : order_) {
                if (!rules_.mayDraw(giver, taker)) {
                    continue;
                }
                const std::size_t holder = giverOf_[taker];
                if (holder == none) {
                    reachesFreeTaker = true;
                } else if (level_[holder] == none) {
                    level_[holder] = level_[giver] + 1;
                    queue.push_back(holder);
                }
            }
        }
        return reachesFreeTaker;
    }

    bool augment(std::size_t giver) {
        for (; next_[giver] < order_.size(); ++next_[giver]) {
            const std::size_t taker = order_[next_[giver]];
            if (!rules_.mayDraw(giver, taker)) {
                continue;
            }
            const std::size_t holder = giverOf_[taker];
            if (holder == none || (level_[holder] == level_[giver] + 1 && augment(holder))) {
                takerOf_[giver] = taker;
                giverOf_[taker] = giver;
                ++next_[giver];
                return true;
            }
        }
        level_[giver] = none; // a dead end for this phase
        return false;
    }

    const DrawRules& rules_;
    const std::vector<std::size_t>& order_;
    DrawByPosition takerOf_;
    std::vector<std::size_t> giverOf_;
    std::vector<std::size_t> level_;
    std::vector<std::size_t> next_;
};

} // namespace

DrawByPosition findValidDraw(const DrawRules& rules, const std::vector<std::size_t>& order) {
    return Matching(rules, order).find();
}

DrawByPosition randomValidDraw(const DrawRules& rules, RandomGenerator& random) {
    const std::size_t n = rules.size();
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t(0));
    for (std::size_t i = n; i > 1; --i) {
        std::swap(order[i - 1], order[random.below(i)]);
    }
    DrawByPosition draw = findValidDraw(rules, order);
    if (draw.empty()) {
        return draw;
    }
    for (std::size_t round = 0; round < mixingRounds * n; ++round) {
        const std::size_t a = random.below(n);
        const std::size_t b = random.below(n);
        if (rules.mayDraw(a, draw[b]) && rules.mayDraw(b, draw[a])) {
            std::swap(draw[a], draw[b]);
        }
    }
    return draw;
}

} // namespace briefels
