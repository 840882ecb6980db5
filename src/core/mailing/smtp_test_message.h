#pragma once

#include "mail/mail_message.h"

#include <string>

namespace briefels {

// Fills the message with the SMTP dialog's test message: from "Test Sint"
// with the reply address, to the recipient address named "SMTP test", a body
// that names the server, the port and the reply address.
void composeSmtpTestMessage(MailMessage& bericht, const std::string& server, int port,
                            const std::string& reply, const std::string& recipient);

} // namespace briefels
