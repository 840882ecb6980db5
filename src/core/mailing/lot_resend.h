#pragma once

#include "mailing/undelivered_lot.h"

#include <string>
#include <vector>

namespace briefels {

struct AppState;
class ProgressDisplay;
struct MailMessage;

// Sends the offered lots of mislukt (adressen: one per lot, in the same
// order) again from the same draw, each to the address given for it, logged
// as in the sending run. A changed address (trimmed) replaces the one in the
// participant list, which is then stored; an empty one is not tried.
// Afterwards mislukt holds, in list order, the lots that failed again, were
// not tried, or went out without being logged, also when storing the list
// or the log fails.
void stuurMislukteBriefelsOpnieuw(AppState& state, std::vector<UndeliveredLot>& mislukt,
                                  const std::vector<std::string>& adressen, MailMessage& bericht,
                                  ProgressDisplay& progress);

} // namespace briefels
