#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace briefels {

struct AppState;
class ProgressDisplay;
class SmtpClient;
struct MailMessage;

// Sends the participants at the failed list positions their lot messages
// from the same draw again, each to the address given for it, logged as in
// the sending run. A changed address (trimmed) replaces the one in the
// participant list, which is then stored; an empty one is not tried.
// Afterwards mislukt holds, in list order, the positions whose message failed
// again or was not tried, also when storing the list fails.
void stuurMislukteBriefelsOpnieuw(AppState& state, SmtpClient& client,
                                  std::vector<std::size_t>& mislukt,
                                  const std::vector<std::string>& adressen, MailMessage& bericht,
                                  ProgressDisplay& progress);

} // namespace briefels
