#pragma once

#include "participant.h"

#include <string>
#include <vector>

namespace briefels {

struct AppState;
class INIFILE;

// Two participants who must not draw each other, either way: a couple. Names
// are compared exactly, as the draw compares them; a pair naming someone who
// is not a participant is kept but has no effect.
struct UITSLUITING {
    std::string naam;
    std::string partner;
    bool operator==(const UITSLUITING&) const = default;
};

using UitsluitingLijst = std::vector<UITSLUITING>;

// The names a pair is chosen from: each participant's name once, in list order.
std::vector<std::string> participantNames(const DeelnemerLijst& lijst);

bool isParticipantName(const DeelnemerLijst& lijst, const std::string& naam);

// Appends the pair; two equal names or a pair already in the list, either
// way round, are refused with an Exception.
void addExclusion(UitsluitingLijst& lijst, const UITSLUITING& paar);

// Reads the Uitsluitingen section; a pair with an empty name is skipped.
UitsluitingLijst readExclusions(const INIFILE& ini);

// Rebuilds the Uitsluitingen section from the exclusions in memory.
void storeExclusions(const AppState& state);

} // namespace briefels
