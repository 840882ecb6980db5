/*
 * Turns names into small ids so that the draw compares integers, and turns exclusions into a
 * symmetric id-by-id table that mayDraw consults.
 */
#include "draw/draw_rules.h"

#include <string>
#include <unordered_map>

namespace briefels {

DrawRules::DrawRules(const DeelnemerLijst& lijst, const UitsluitingLijst& uitsluitingen) {
    std::unordered_map<std::string, int> ids;
    nameIds_.reserve(lijst.size());
    for (const DEELNEMER& deelnemer : lijst) {
        // Equal names share an id, numbered in order of first appearance: Ann, Bob, Ann gives 0,
        // 1, 0.
        nameIds_.push_back(ids.try_emplace(deelnemer.naam, int(ids.size())).first->second);
    }
    names_ = ids.size();
    for (const UITSLUITING& paar : uitsluitingen) {
        const auto naam = ids.find(paar.naam);
        const auto partner = ids.find(paar.partner);
        // Pairs that name a non-participant, or one name twice, are skipped, so they never
        // allocate the table.
        if (naam == ids.end() || partner == ids.end() || naam == partner) {
            continue;
        }
        if (!hasExclusions_) {
            excluded_.resize(names_ * names_);
            hasExclusions_ = true;
        }
        const auto a = std::size_t(naam->second);
        const auto b = std::size_t(partner->second);
        excluded_[a * names_ + b] = true;
        excluded_[b * names_ + a] = true;
    }
}

bool DrawRules::mayDraw(std::size_t giver, std::size_t taker) const {
    const auto from = std::size_t(nameIds_[giver]);
    const auto to = std::size_t(nameIds_[taker]);
    return from != to && (!hasExclusions_ || !excluded_[from * names_ + to]);
}

} // namespace briefels
