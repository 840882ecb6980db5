#pragma once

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

// Reads the Uitsluitingen section; a pair with an empty name is skipped.
UitsluitingLijst readExclusions(const INIFILE& ini);

// Rebuilds the Uitsluitingen section from the exclusions in memory.
void storeExclusions(const AppState& state);

} // namespace briefels
