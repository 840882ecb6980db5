#pragma once

namespace briefels {

class SmtpClient;
struct Settings;

// The port a typed port falls back to when it is not a whole number.
inline constexpr int standaardPoort = 25;

// Puts the server, port and log-in of the settings into the client: the
// stored ones, or the SMTP dialog's fields for its test. Without log-in the
// client's user name and password stay as they were; they are not used then.
void configureSmtpClient(SmtpClient& client, const Settings& settings);

} // namespace briefels
