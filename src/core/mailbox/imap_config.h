#pragma once

#include "mail/smtp_transport.h"

#include <chrono>
#include <string>

namespace briefels {

// How the connection is made safe: TLS from the first byte (IMAPS, mostly
// port 993) or STARTTLS after the greeting (mostly 143). There is no third
// way: the password or token never travels in clear text.
enum class ImapSecurity { tls, startTls };

// The same limits as a mail session's: the TCP connection alone, each
// answer, and the whole session, which holds many commands.
struct ImapLimits {
    std::chrono::milliseconds connect{5000};
    std::chrono::seconds reply{10};
    std::chrono::seconds session{60};
    std::string trustFile; // certificates trusted besides the system's store
};

// Everything one session with the incoming server needs, by value. The
// log-in is the mail account's own: a password, or an access token of the
// provider's sign-in; SmtpLogIn::None is no log-in IMAP can do.
struct ImapConfig {
    std::string host; // trimmed
    int port = 993;
    ImapSecurity security = ImapSecurity::tls;
    SmtpLogIn logIn = SmtpLogIn::Password;
    SmtpCredentials credentials;
    ImapLimits limits;
};

} // namespace briefels
