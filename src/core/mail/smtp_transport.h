#pragma once

#include "mail/mail_message.h"
#include "mail/wiped_text.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace briefels {

// The mail agent text, sent as the "X-Mailer" header of every message.
inline constexpr std::string_view mailAgent = "Zelmora";

// How the client logs in. Each kind takes its own credentials.
enum class SmtpLogIn {
    None,        // no credentials at all
    Password,    // user name and password
    Xoauth2,     // user name and an OAuth2 access token, as XOAUTH2
    OAuthBearer, // the same as OAUTHBEARER (RFC 7628)
};

struct SmtpCredentials {
    std::string userName;
    WipedText secret; // the password or the access token
};

// What no user sees or sets: tests trust their own certificate, serve
// implicit TLS on a port of their own and wait less for a silent server.
struct SmtpLimits {
    std::chrono::milliseconds connect{5000}; // the TCP connection alone
    std::chrono::seconds reply{10};          // the longest wait for one reply
    std::chrono::seconds session{30};        // the whole session, QUIT included
    int implicitTlsPort = 465;
    std::string trustFile; // certificates trusted besides the system's store
};

// Everything one session needs, by value: made at the call, from the stored
// settings or from the SMTP dialog's fields, and gone (secret wiped) after it.
struct SmtpOutcome;

struct SmtpConfig {
    std::string host; // trimmed
    int port = 25;
    SmtpLogIn logIn = SmtpLogIn::None;
    SmtpCredentials credentials; // empty with SmtpLogIn::None
    SmtpLimits limits;
    std::string mailAgent{briefels::mailAgent};
    // Told on the session's own thread the moment the server has answered
    // the message clearly, taken or refused: before QUIT, so that what is
    // known is on record however the program ends. A reply out of step
    // after it still makes the session's outcome unclear.
    std::function<void(const SmtpOutcome& answer)> messageAnswered;
};

// Why a message did not go out.
enum class SmtpFailure {
    none,
    invalidServer,    // the server name or the port cannot be one
    setup,            // the mail library could not be set up
    unknownServer,    // the name lookup found no such server
    unreachable,      // the server refused the TCP connection or has no route
    connectTimeout,   // no TCP connection within the connect limit
    serverRefused,    // the greeting or EHLO said no
    noAnswer,         // the server stayed silent past a limit
    connectionLost,   // the server closed the connection
    tlsRefused,       // the server refused STARTTLS
    tlsFailed,        // the TLS handshake failed
    certificate,      // the server's certificate is not to be trusted
    noTlsForLogIn,    // a log-in is needed but the server offers no TLS
    noLogInOffered,   // a log-in is needed but the server offers none
    logInRefused,     // the server refused the user name or password
    unclearReply,     // a reply against the protocol: mixed codes, early bytes
    noSmtpUtf8,       // a UTF-8 address for a server without SMTPUTF8
    invalidMessage,   // an address, name or subject that cannot go into the message
    invalidAddress,   // a recipient's address is not one mailbox
    invalidSender,    // the reply address, the sender, is not one mailbox
    senderRefused,    // MAIL refused
    recipientRefused, // RCPT refused
    messageRefused,   // DATA or the message itself refused
    // Log-in through the provider's website (the OAuth2 layer above the session):
    signInNeeded,  // the provider takes the sign-in no more: the user signs in again
    noAccessToken, // no access token to be had: the provider unreachable, too slow, unknown
};

// How one session went. The server's reply is its own text, cut short and
// without control characters; a refused log-in keeps only the status, since
// the words may repeat what was sent.
struct SmtpOutcome {
    SmtpFailure failure = SmtpFailure::none;
    int replyCode = 0;             // the server's code for the failure, 0 when none
    std::string reply;             // the server's reply line for the failure; the
                                   // sign-in's own words for the last two
    bool mayHaveBeenTaken = false; // the message may have arrived all the same
    bool connected = false;        // greeting, EHLO, TLS and log-in went through

    bool sent() const { return failure == SmtpFailure::none; }
    // The connection itself failed (server, TCP, greeting, TLS or log-in), so
    // any other message would have failed the same way.
    bool connectionFailed() const;
};

// Runs one whole session as one job: name lookup, TCP connect, greeting,
// EHLO, STARTTLS, AUTH, MAIL, RCPT, DATA, QUIT and cleanup, on the worker
// thread when a blocking runner is bound. Shows nothing and throws nothing.
SmtpOutcome sendMail(const SmtpConfig& config, const MailMessage& message) noexcept;

} // namespace briefels
