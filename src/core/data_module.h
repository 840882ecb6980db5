#pragma once

#include "mail/smtp_client.h"

namespace briefels {

// Holds the program's one SMTP client for the whole run. The windows set its
// server and log-in; it starts on port 25 without log-in and without a server.
class Tdm final {
public:
    explicit Tdm(SmtpClientOptions options = {}) : IdSmtp1(std::move(options)) {}

    SmtpClient IdSmtp1;
};

} // namespace briefels
