#pragma once

#include "mail/mail_message.h"
#include "mail/smtp_client.h"

namespace briefels {

// How long every caller lets a session try to connect.
inline constexpr int smtpConnectTimeoutMs = 5000;

// One SMTP session on the shared client: constructing it connects, Send sends
// one message, destroying it disconnects. A failed connect is shown and
// swallowed; the Send that follows then fails.
class SMTPMSG final {
public:
    SMTPMSG(SmtpClient& client, int timeoutMs);
    ~SMTPMSG();
    SMTPMSG(const SMTPMSG&) = delete;
    SMTPMSG& operator=(const SMTPMSG&) = delete;

    // Shows which recipient failed and passes the error on.
    void Send(const MailMessage& message);

private:
    SmtpClient& client_;
};

} // namespace briefels
