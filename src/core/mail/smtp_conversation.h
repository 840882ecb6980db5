#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace briefels {

// Both directions of a connection on which the server has greeted, and the
// client has said EHLO and logged in. Each call ends by the given moment, and
// never later than the session's own end; each throws SmtpError when the
// server does not answer in time or the connection is lost.
class SmtpChannel {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~SmtpChannel() = default;
    virtual void write(std::string_view bytes, Clock::time_point until) = 0;
    // At least one byte.
    virtual std::size_t read(char* buffer, std::size_t size, Clock::time_point until) = 0;
    // What has arrived already, without waiting; 0 when nothing has.
    virtual std::size_t readArrived(char* buffer, std::size_t size) = 0;
};

// What the server said of itself in its answer to EHLO.
struct SmtpExtensions {
    bool size = false;     // takes the message size with MAIL
    bool smtpUtf8 = false; // takes addresses in UTF-8
};

struct SmtpEnvelope {
    std::string from;
    std::vector<std::string> recipients;
};

// Sends one message: MAIL, RCPT for each recipient, DATA and the message
// (CR LF lines, dots doubled here). Writing each command, and waiting for its
// reply, take at most replyLimit each; the reply that takes the message may
// take as long as the session has left. Throws SmtpError with the server's
// reply unless it took the message; the session ends then. No pipelining: bytes
// that come before their command went out, or a reply whose lines carry
// different codes, end the transaction as unclear. A UTF-8 address needs a
// server that offers SMTPUTF8.
void sendMailTransaction(SmtpChannel& channel, const SmtpEnvelope& envelope,
                         std::string_view message, const SmtpExtensions& extensions,
                         std::chrono::seconds replyLimit);

// Says QUIT and waits at most replyLimit for the answer.
void quitSession(SmtpChannel& channel, std::chrono::seconds replyLimit);

} // namespace briefels
