#pragma once

#include "mail/smtp_transport.h"

#include <exception>
#include <utility>

namespace briefels {

// Ends a session inside its job with the outcome it carries; sendMail turns
// it into its result. Never thrown through a C callback.
class SmtpError final : public std::exception {
public:
    explicit SmtpError(SmtpFailure failure, int replyCode = 0, std::string reply = {},
                       bool mayHaveBeenTaken = false)
        : outcome_{failure, replyCode, std::move(reply), mayHaveBeenTaken, false} {}

    const SmtpOutcome& outcome() const { return outcome_; }
    const char* what() const noexcept override { return "SMTP-sessie mislukt"; }

private:
    SmtpOutcome outcome_;
};

} // namespace briefels
