#pragma once

#include "participant.h"

#include <cstddef>
#include <string>

namespace briefels {

// "1 deelnemer", "12 deelnemers".
std::string participantCountText(std::size_t count);

// After a successful draw: that it is done and how many took part, never who drew whom.
std::string drawReadyText(std::size_t participants);

// Asks whether participants with an address that is not sent (not one
// mailbox) are to be stored all the same, naming them; empty when there are none.
std::string doubtfulAddressesQuestion(const DeelnemerLijst& lijst);

// Beside an address that is not sent: why, and what it should look like.
std::string unsendableAddressHint();

} // namespace briefels
