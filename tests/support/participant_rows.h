#pragma once

#include "participant.h"

#include <string>
#include <vector>

namespace briefels::test {

// Participants as "naam|email" each, to compare lists at a glance.
using Rows = std::vector<std::string>;

DeelnemerLijst listOf(const Rows& rows);
Rows rowsOf(const DeelnemerLijst& list);

} // namespace briefels::test
