/*
 * Turns the participant list and the exclusion pairs into a test of whether one position may draw
 * another. The constructor gives each distinct name an id and records each exclusion under both
 * names. mayDraw then works on ids only.
 */
#include "draw_rules.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace briefels {

DrawRules::DrawRules(const DeelnemerLijst& lijst, const UitsluitingLijst& uitsluitingen) {
    std::unordered_map<std::string, int> ids;
    nameIds_.reserve(lijst.size());
    for (const DEELNEMER& deelnemer : lijst) {
        // try_emplace keeps the first id of a repeated name, and a new name gets the next id. For
        // example, Ann, Bob, Ann become 0, 1, 0.
        nameIds_.push_back(ids.try_emplace(deelnemer.naam, int(ids.size())).first->second);
    }
    excluded_.resize(ids.size());
    for (const UITSLUITING& paar : uitsluitingen) {
        const auto naam = ids.find(paar.naam);
        const auto partner = ids.find(paar.partner);
        // Pairs naming someone not in the list, or the same name twice, are dropped here.
        if (naam == ids.end() || partner == ids.end() || naam == partner) {
            continue;
        }
        excluded_[std::size_t(naam->second)].push_back(partner->second);
        excluded_[std::size_t(partner->second)].push_back(naam->second);
        hasExclusions_ = true;
    }
}

bool DrawRules::mayDraw(std::size_t giver, std::size_t taker) const {
    const int from = nameIds_[giver];
    const int to = nameIds_[taker];
    // Equal ids mean the same name, so nobody draws themselves or a namesake.
    if (from == to) {
        return false;
    }
    const std::vector<int>& excluded = excluded_[std::size_t(from)];
    return std::find(excluded.begin(), excluded.end(), to) == excluded.end();
}

} // namespace briefels
