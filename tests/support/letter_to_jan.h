#pragma once

#include "mail/mail_message.h"

namespace briefels::test {

// A short letter from Sint to jan@example.org, as the SMTP tests send it.
MailMessage letterToJan();

} // namespace briefels::test
