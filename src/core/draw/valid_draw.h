#pragma once

#include "draw/draw_rules.h"
#include "draw/random_generator.h"

#include <cstddef>
#include <vector>

namespace briefels {

// A draw as takers by giver: draw[giver] is the position the giver draws.
using DrawByPosition = std::vector<std::size_t>;

// A draw that keeps the rules, found as a perfect matching of givers to takers
// (Hopcroft-Karp), both tried in the given order of positions. Empty when no
// valid draw exists. Quadratic in the list's length per phase, so it also
// answers at once for lists far too constrained for a shuffle to ever hit.
DrawByPosition findValidDraw(const DrawRules& rules, const std::vector<std::size_t>& order);

// A random valid draw: a matching found in random order, then mixed by swapping
// the takers of random pairs of givers where both may draw the other's taker.
DrawByPosition randomValidDraw(const DrawRules& rules, RandomGenerator& random);

} // namespace briefels
