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

// Free takers a giver tries before the phases of the matching take over.
constexpr std::size_t greedyTries = 4;

class Matching {
public:
    Matching(const DrawRules& rules, const std::vector<std::size_t>& order)
        : rules_(rules), order_(order), takerOf_(rules.size(), none), giverOf_(rules.size(), none),
          level_(rules.size()), next_(rules.size()) {}

    DrawByPosition find() {
        std::size_t matched = greedy();
        while (matched < rules_.size() && layer()) {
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
    // Most givers may draw almost anyone: each takes the first it may of a
    // few free takers, tried from a place of its own, so that the phases are
    // left with the few who could not. Without this the first phase alone
    // looks at every pair, a hundred million of them for 10,000 participants.
    std::size_t greedy() {
        std::vector<std::size_t> free = order_;
        std::size_t matched = 0;
        for (std::size_t k = 0; k < order_.size() && !free.empty(); ++k) {
            const std::size_t giver = order_[k];
            for (std::size_t tries = 0; tries < std::min(greedyTries, free.size()); ++tries) {
                const std::size_t at = (k + 1 + tries) % free.size();
                if (rules_.mayDraw(giver, free[at])) {
                    match(giver, free[at]);
                    ++matched;
                    free[at] = free.back();
                    free.pop_back();
                    break;
                }
            }
        }
        return matched;
    }

    void match(std::size_t giver, std::size_t taker) {
        takerOf_[giver] = taker;
        giverOf_[taker] = giver;
    }

    // A free taker the giver may draw, or none.
    std::size_t freeTakerFor(std::size_t giver) const {
        for (const std::size_t taker : freeTakers_) {
            if (giverOf_[taker] == none && rules_.mayDraw(giver, taker)) {
                return taker;
            }
        }
        return none;
    }

    // Levels the givers by their distance from a free giver along alternating
    // paths, one level at a time; true once a level reaches a free taker.
    // The few free takers are looked for first, so that a level that reaches
    // one is never searched in full: when the one taker a participant may
    // draw is held, the next level holds nearly everybody.
    bool layer() {
        freeTakers_.clear();
        for (const std::size_t taker : order_) {
            if (giverOf_[taker] == none) {
                freeTakers_.push_back(taker);
            }
        }
        std::vector<std::size_t> current;
        for (const std::size_t giver : order_) {
            level_[giver] = takerOf_[giver] == none ? 0 : none;
            if (level_[giver] == 0) {
                current.push_back(giver);
            }
        }
        for (lastLevel_ = 0; !current.empty(); ++lastLevel_) {
            for (const std::size_t giver : current) {
                if (freeTakerFor(giver) != none) {
                    return true;
                }
            }
            std::vector<std::size_t> next;
            for (const std::size_t giver : current) {
                for (const std::size_t taker : order_) {
                    const std::size_t holder = giverOf_[taker];
                    if (holder != none && level_[holder] == none && rules_.mayDraw(giver, taker)) {
                        level_[holder] = lastLevel_ + 1;
                        next.push_back(holder);
                    }
                }
            }
            current.swap(next);
        }
        return false;
    }

    // Along the levels to a free taker; a giver of the last level can only
    // take one of those.
    bool augment(std::size_t giver) {
        if (const std::size_t taker = freeTakerFor(giver); taker != none) {
            match(giver, taker);
            return true;
        }
        for (; level_[giver] < lastLevel_ && next_[giver] < order_.size(); ++next_[giver]) {
            const std::size_t taker = order_[next_[giver]];
            const std::size_t holder = giverOf_[taker];
            if (holder != none && level_[holder] == level_[giver] + 1 &&
                rules_.mayDraw(giver, taker) && augment(holder)) {
                match(giver, taker);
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
    std::vector<std::size_t> freeTakers_; // at the start of the phase
    std::size_t lastLevel_ = 0;           // the level that reached a free taker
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
