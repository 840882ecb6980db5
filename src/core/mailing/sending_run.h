#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace briefels {

struct AppState;
class MainView;
class SmtpClient;
struct MailMessage;

// Mails every participant his or her lot, each message in an SMTP session of
// its own, and logs the outcome of each; at the end the view's progress text
// counts the messages sent and failed. In the diagnostic mode it only logs
// the drawn pairs. A failed message does not stop the run; any other error
// ends it with both buttons off. Returns the list positions of the
// participants whose message failed.
std::vector<std::size_t> stuurBriefels(AppState& state, SmtpClient& client, MailMessage& bericht,
                                       MainView& view);

// "30 verstuurd, 0 mislukt".
std::string sendingSummary(std::size_t sent, std::size_t failed);

} // namespace briefels
