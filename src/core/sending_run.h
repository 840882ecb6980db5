#pragma once

namespace briefels {

struct AppState;
class MainView;
class SmtpClient;
struct MailMessage;

// Mails every participant his or her lot, each message in an SMTP session of
// its own, and logs the outcome of each. In the diagnostic mode it only logs
// the drawn pairs. A failed message does not stop the run; any other error
// ends it with both buttons off.
void stuurBriefels(AppState& state, SmtpClient& client, MailMessage& bericht, MainView& view);

} // namespace briefels
