#pragma once

#include "mailbox/imap_config.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string_view>

namespace briefels {

// Both directions of a connection on which the client is logged in. Each
// call ends by the given moment, and never later than the session's own
// end; each throws MailboxError when the server does not answer in time or
// the connection is lost.
class ImapChannel {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~ImapChannel() = default;
    virtual void write(std::string_view bytes, Clock::time_point until) = 0;
    // At least one byte.
    virtual std::size_t read(char* buffer, std::size_t size, Clock::time_point until) = 0;
};

// One connection to the incoming server, logged in, for the thread that
// runs the session. libcurl finds the server's addresses, speaks TLS and
// logs in (LOGIN, AUTHENTICATE PLAIN, XOAUTH2 or OAUTHBEARER); the TCP
// connection is made here, so that the connect limit bounds it alone, and a
// deadline ends the socket at the session's end whatever waits on it. After
// the log-in the session's own commands go over libcurl's raw send and
// receive. Throws MailboxError when there is no such connection.
class ImapConnection final : public ImapChannel {
public:
    ImapConnection(const ImapConfig& config, Clock::time_point deadline);
    ~ImapConnection() override;
    ImapConnection(const ImapConnection&) = delete;
    ImapConnection& operator=(const ImapConnection&) = delete;

    void write(std::string_view bytes, Clock::time_point until) override;
    std::size_t read(char* buffer, std::size_t size, Clock::time_point until) override;

private:
    class Handle;
    std::unique_ptr<Handle> handle_;
};

} // namespace briefels
