#pragma once

#include "mailing/undelivered_lot.h"

#include <cstddef>
#include <string>
#include <vector>

namespace briefels {

struct AppState;
class MainView;
struct MailMessage;

// Mails every participant his or her lot, each message in an SMTP session of
// its own, and logs the outcome of each; at the end the view's progress text
// counts the messages sent and failed. In the diagnostic mode it only logs
// the drawn pairs. A failed message does not stop the run; the user can, and
// any other error ends it with both buttons off, every participant listed
// again and the status empty; an error of the template or the log then
// carries the way on. mislukt gets the lots that did not arrive or are not on
// record, also when an error ends the run.
void stuurBriefels(AppState& state, MailMessage& bericht, MainView& view,
                   std::vector<UndeliveredLot>& mislukt);

// "30 verstuurd, 0 mislukt".
std::string sendingSummary(std::size_t sent, std::size_t failed);

} // namespace briefels
