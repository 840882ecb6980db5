#pragma once

#include "mail/smtp_transport.h"

#include <cstddef>
#include <string>

namespace briefels {

// Why the message did not go out, in plain Dutch: "De server is niet
// bereikbaar". Empty for a message that went out.
std::string failureReason(const SmtpOutcome& outcome);

// What the user can do about it, such as "Controleer de servernaam en poort
// in Instellingen > SMTP"; empty where nothing is known to help.
std::string nextStep(const SmtpOutcome& outcome);

// The reason below a failure box: the reason, the server's own reply where
// there is one, whether the message may have arrived after all, the next step.
std::string failureDetails(const SmtpOutcome& outcome);

// The reason after a FOUT line of the log: the server's status where there
// is one, then the reason ("550 5.1.1 Onbekende ontvanger").
std::string logReason(const SmtpOutcome& outcome);

// No reason of logReason is longer: the status of one kept reply line and a sentence.
inline constexpr std::size_t longestLogReason = 320;

} // namespace briefels
