#pragma once

#include "mail/mail_message.h"
#include "participant.h"

#include <string>

namespace briefels {

// Fills the message with a participant's test message: from "Test Sint" with
// the reply address, to the participant, asking for a reply.
void composeParticipantTestMessage(MailMessage& bericht, const DEELNEMER& deelnemer,
                                   const std::string& antwoordadres);

} // namespace briefels
