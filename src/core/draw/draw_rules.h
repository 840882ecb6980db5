#pragma once

#include "draw/exclusions.h"
#include "participant.h"

#include <cstddef>
#include <vector>

namespace briefels {

// Who may draw whom, by position in the participant list. Nobody draws a
// participant with his or her own name (two records with one name are one
// person to the draw), nor an excluded partner.
class DrawRules {
public:
    DrawRules(const DeelnemerLijst& lijst, const UitsluitingLijst& uitsluitingen);

    std::size_t size() const { return nameIds_.size(); }
    bool mayDraw(std::size_t giver, std::size_t taker) const;
    // At least one exclusion names two participants.
    bool hasExclusions() const { return hasExclusions_; }

private:
    std::vector<int> nameIds_; // per position
    std::size_t names_ = 0;
    // Name id by name id; empty while no exclusion is in effect.
    std::vector<bool> excluded_;
    bool hasExclusions_ = false;
};

} // namespace briefels
