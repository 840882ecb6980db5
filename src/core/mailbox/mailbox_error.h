#pragma once

#include "mailbox/mailbox_outcome.h"

#include <exception>
#include <string>
#include <utility>

namespace briefels {

// Ends a mailbox session inside its job; the job turns it into its outcome.
// Never thrown through a C callback.
class MailboxError final : public std::exception {
public:
    explicit MailboxError(MailboxFailure failure, std::string reply = {})
        : failure_(failure), reply_(std::move(reply)) {}

    MailboxFailure failure() const { return failure_; }
    const std::string& reply() const { return reply_; }
    const char* what() const noexcept override { return "IMAP-sessie mislukt"; }

private:
    MailboxFailure failure_;
    std::string reply_;
};

} // namespace briefels
