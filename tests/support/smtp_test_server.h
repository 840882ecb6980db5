#pragma once

#include "files/settings.h"
#include "mail/smtp_transport.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace briefels::test {

// Sets up the mail transport once for the whole test program, as main() does
// for the program itself.
void useSmtpLibrary();

// How the test server behaves.
struct SmtpServerOptions {
    enum class Tls { None, StartTls, Implicit };
    enum class Silence { Never, Greeting, Data, Quit };

    std::string host = "127.0.0.1"; // or "::1"
    Tls tls = Tls::None;
    bool auth = false;           // offers AUTH, over TLS only
    bool authWithoutTls = false; // offers AUTH on a connection without TLS too
    std::string mechanisms = "LOGIN,PLAIN"; // or XOAUTH2, OAUTHBEARER
    std::string introspectionUrl;           // checks the tokens of those two
    std::string user; // the one log-in accepted
    std::string password;
    std::string rejectRecipient; // answered with 550
    bool rejectData = false;     // the message is answered with 554
    bool rejectGreeting = false; // greets with 554
    Silence silentAt = Silence::Never;
    bool dropAfterEhlo = false; // closes the connection after answering EHLO
    bool smtpUtf8 = true;       // offers SMTPUTF8

    enum class Certificate { Trusted, Expired, WrongHost };
    Certificate certificate = Certificate::Trusted; // for TLS
    // One misbehaviour: "greeting-421", "drip-greeting" (one byte a second),
    // "ehlo-550", "starttls-454", "tls-stall" (220, then no handshake),
    // "drop-data" (closes after the first line of the message), "long-reply"
    // (a 1 MB "250" line after the message), "<mail|rcpt|data|dot|quit>-<code>"
    // (that command, or the end of the message, answered with the code),
    // "rcpt-mixed" and "dot-mixed" (a reply whose lines say 550 and 554, then
    // 250), "rcpt-354" (RCPT answered "250", then "354" unasked),
    // "early-250" (DATA answered "354" and at once "250", the message "554"),
    // "unasked-before", "unasked-after-<bytes>" and "unasked-end" (an unasked
    // "250" with the 354, after that many bytes of the message or after its
    // end, then "554" to the message) or "late-<seconds>" (the message taken
    // with "250", and "554" that many seconds later, before QUIT is read).
    std::string fault;
    double greetingDelaySeconds = 0;
    double authDelaySeconds = 0;         // before the answer to a log-in
    double messageReplyDelaySeconds = 0; // before the answer to the message
    double replyDelaySeconds = 0;        // before every reply
    // The SIZE offered, and a MAIL that declares more answered with 552; 0: aiosmtpd's own.
    std::size_t sizeLimit = 0;
};

struct ReceivedMailbox {
    std::string name;
    std::string address;
    bool operator==(const ReceivedMailbox&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const ReceivedMailbox& mailbox) {
        return out << '"' << mailbox.name << "\" <" << mailbox.address << '>';
    }
};

// One message as the server took it, and as Python's email package reads it.
struct ReceivedMessage {
    int connection = 0; // the server's number of the connection it came on
    bool tls = false;
    std::string login; // the user name of an accepted log-in
    std::string ehlo;  // the name the client gave in EHLO or HELO
    std::string mailFrom;
    std::vector<std::string> mailOptions; // the parameters of MAIL, such as "SIZE=1234"
    std::vector<std::string> rcptTos;
    std::string raw; // the bytes after DATA, dots unstuffed

    std::vector<std::string> headerNames;
    std::vector<ReceivedMailbox> from;
    std::vector<ReceivedMailbox> to;
    // From and To decoded by RFC 2047 alone, which drops the blanks between
    // two encoded words, as mail readers do; Python's parser keeps them.
    std::string fromRfc2047;
    std::string toRfc2047;
    std::string subject;
    bool dateValid = false;
    std::string messageId;
    std::string xMailer;
    std::string mimeVersion;
    std::string contentType;
    std::string charset;
    std::string transferEncoding;
    std::vector<std::string> bodyLines;
    std::vector<std::string> defects; // the parser's complaints; empty for a sound message
};

// A real SMTP server on a free loopback port for as long as the object lives:
// smtp_test_server.py on Debian's aiosmtpd. It reports events ("CONNECT 1",
// "STARTTLS", "AUTH", "LOGIN ok PLAIN", "EHLO", "MAIL", "QUIT", "CLOSED 1")
// before it answers the command, so they are there once the client has its
// answer. TLS uses a certificate made for the test run.
class SmtpTestServer final {
public:
    explicit SmtpTestServer(SmtpServerOptions options = {});
    ~SmtpTestServer();
    SmtpTestServer(const SmtpTestServer&) = delete;
    SmtpTestServer& operator=(const SmtpTestServer&) = delete;

    int port() const { return port_; }
    // The name a client gives for this server: "localhost" for TLS under
    // Windows, whose Schannel checks only the names in a certificate.
    const std::string& host() const { return host_; }

    // For a session that trusts the test certificate, speaks implicit TLS to
    // this port when the server does and waits one second for a reply.
    SmtpLimits limits() const;
    // A session to this server without log-in, with those limits.
    SmtpConfig config() const;
    // Host and port of this server in the settings, without log-in.
    void configure(Settings& settings) const;

    // Waits until at least count messages have arrived (failing the test
    // after a generous bound) and returns all of them.
    const std::vector<ReceivedMessage>& waitForMessages(std::size_t count);
    // The messages that have arrived so far.
    const std::vector<ReceivedMessage>& messages();
    // The events so far, in order, messages left out.
    const std::vector<std::string>& events();
    // Waits until the event has been reported; false after a generous bound.
    bool waitForEvent(const std::string& event);
    std::size_t connectionCount();

private:
    class Process;

    void readAvailable();
    bool readMore();

    std::unique_ptr<Process> process_;
    bool implicitTls_;
    std::string host_;
    std::string trustFile_;
    int port_ = 0;
    std::vector<std::string> events_;
    std::vector<ReceivedMessage> messages_;
};

} // namespace briefels::test
