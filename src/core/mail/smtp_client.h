#pragma once

#include "exception.h"
#include "mail/mail_message.h"

#include <memory>
#include <string>
#include <string_view>

namespace briefels {

// The mail agent text, sent as the "X-Mailer" header of every message.
inline constexpr std::string_view mailAgent = "Zelmora";

enum class SmtpAuthentication { atNone, atLogin };

// No TCP connection to the server within the connect time-out.
class SmtpConnectTimeout final : public Exception {
public:
    using Exception::Exception;
};

// What no user sees or sets: tests trust their own certificate, serve
// implicit TLS on a port of their own and wait less for a silent server.
struct SmtpClientOptions {
    std::string trustFile; // certificates trusted besides the system's store
    int implicitTlsPort = 465;
    int responseTimeoutSeconds = 10; // the longest wait for one reply
    int sessionTimeoutSeconds = 30;  // from Connect to the end of Disconnect
};

// The one SMTP client. Connect opens the connection (greeting, EHLO, TLS and
// log-in), Send sends one message on it, Disconnect ends it. TLS is used on
// the implicit-TLS port and wherever the server offers STARTTLS; the password
// only ever travels over TLS. The settings are kept between connections.
class SmtpClient final {
public:
    explicit SmtpClient(SmtpClientOptions options = {});
    ~SmtpClient();
    SmtpClient(const SmtpClient&) = delete;
    SmtpClient& operator=(const SmtpClient&) = delete;

    std::string Host;
    int Port = 25;
    SmtpAuthentication AuthenticationType = SmtpAuthentication::atNone;
    std::string Username;
    std::string Password;
    std::string MailAgent;

    // Throws SmtpConnectTimeout when no TCP connection is made within the
    // time-out, Exception for any other failure. A refused log-in is not
    // a connect failure: it makes the following Send fail.
    void Connect(int timeoutMs);
    // Throws Exception unless the server took the message.
    void Send(const MailMessage& message);
    // Harmless when not connected.
    void Disconnect() noexcept;

private:
    class Connection;

    void checkServer() const;

    SmtpClientOptions options_;
    std::unique_ptr<Connection> connection_;
};

} // namespace briefels
