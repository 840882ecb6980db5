#pragma once

#include "mail/smtp_transport.h"

namespace briefels {

struct Settings;

// The port a typed port falls back to when it is not a whole number.
inline constexpr int standaardPoort = 25;

// The configuration of one session from the settings: the stored ones, or
// the SMTP dialog's fields for its test. The password is copied only when
// log-in is on; the limits are the program's.
SmtpConfig smtpConfig(const Settings& settings, const SmtpLimits& limits);

} // namespace briefels
