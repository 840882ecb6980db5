#pragma once

#include "mail/smtp_reply.h"
#include "mail/smtp_transport.h"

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

// One message on a connection, then the goodbye. Replies are matched to
// the commands in order, one each, without pipelining: bytes that come
// before their command is out, or a reply whose lines carry different codes,
// end the session as unclear.
class SmtpConversation final {
public:
    SmtpConversation(SmtpChannel& channel, std::chrono::seconds replyLimit)
        : channel_(channel), replyLimit_(replyLimit) {}
    SmtpConversation(const SmtpConversation&) = delete;
    SmtpConversation& operator=(const SmtpConversation&) = delete;

    // Sends one message: MAIL, RCPT for each recipient, DATA and the message
    // (CR LF lines, dots doubled here). Writing each command, and waiting for
    // its reply, take at most replyLimit each; the reply that takes the
    // message may take as long as the session has left. Returns the server's
    // clear answer to the message: taken (SmtpFailure::none) or refused. Throws
    // SmtpError when there is none: a failure before the message, silence, or
    // an answer that is unclear. A UTF-8 address needs a server that offers
    // SMTPUTF8.
    SmtpOutcome sendMessage(const SmtpEnvelope& envelope, std::string_view message,
                            const SmtpExtensions& extensions);

    // Says QUIT and waits at most replyLimit for the answer. Throws SmtpError:
    // unclearReply when anything came that no command asked for, or the
    // answer is not 221; noAnswer or connectionLost when the server does not
    // say goodbye.
    void quit();

private:
    enum class Wait { replyLimit, restOfSession };

    SmtpReply command(const std::string& line);
    SmtpReply exchange(std::string_view bytes, Wait wait = Wait::replyLimit);
    void refuseEarlyBytes();

    SmtpChannel& channel_;
    std::chrono::seconds replyLimit_;
    SmtpReplyReader reader_;
    std::string pending_;       // read, but past the reply just completed
    bool dataAccepted_ = false; // DATA had its 354: the server may keep the message
};

} // namespace briefels
