#include "mail/smtp_transport.h"

#include "exception.h"
#include "mail/address_check.h"
#include "mail/blocking_call.h"
#include "mail/curl_handles.h"
#include "mail/mime_message.h"
#include "mail/smtp_conversation.h"
#include "mail/smtp_error.h"
#include "mail/smtp_reply.h"
#include "mail/socket_deadline.h"
#include "mail/tcp_connect.h"
#include "text_helpers.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include <QDateTime>

namespace briefels {

namespace {

using Clock = std::chrono::steady_clock;

static_assert(std::is_same_v<NativeSocket, curl_socket_t>, "libcurl takes the system's sockets");

template <typename Value> void setOption(CURL* curl, CURLoption option, Value value) {
    if (curl_easy_setopt(curl, option, value) != CURLE_OK) {
        throw SmtpError(SmtpFailure::setup);
    }
}

long millisecondsUntil(Clock::time_point moment) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(moment - Clock::now());
    return std::max(1L, long(left.count()));
}

// "535 5.7.8" of "535 5.7.8 Authentication credentials invalid": the status
// alone, since the words of a refused log-in may repeat what was sent.
std::string statusOf(const std::string& reply) {
    std::size_t end = 0;
    while (end < reply.size() && (std::isdigit(static_cast<unsigned char>(reply[end])) ||
                                  reply[end] == '.' || reply[end] == ' ' || reply[end] == '-')) {
        ++end;
    }
    while (end > 0 && (reply[end - 1] == ' ' || reply[end - 1] == '-')) {
        --end;
    }
    return reply.substr(0, end);
}

int codeOf(const std::string& reply) {
    return reply.size() >= 3 && std::all_of(reply.begin(), reply.begin() + 3,
                                            [](char c) { return c >= '0' && c <= '9'; })
               ? std::stoi(reply.substr(0, 3))
               : 0;
}

bool isHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
}

bool isIpv6Character(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
}

void checkServer(const SmtpConfig& config) {
    const std::string& host = config.host;
    const bool ipv6 = host.find(':') != std::string::npos;
    if (host.empty() || !std::all_of(host.begin(), host.end(), isHostCharacter) ||
        (ipv6 && !std::all_of(host.begin(), host.end(), isIpv6Character)) || config.port < 1 ||
        config.port > 65535) {
        throw SmtpError(SmtpFailure::invalidServer);
    }
}

// "250 OK" ends a reply; "250-SIZE" is one of its earlier lines.
bool isLastLineOfReply(std::string_view line) {
    return line.size() >= 3 && (line.size() == 3 || line[3] == ' ');
}

// One easy handle and the one server connection it holds, for one session on
// the thread that runs it. libcurl finds the server's addresses; the TCP
// connection is made here, so that the connect limit bounds it alone. A first
// transfer only collects the addresses; the second takes the socket connected
// to one of them and stops after greeting, EHLO, STARTTLS and AUTH. The
// message goes out on that connection through libcurl's raw send and
// receive, with replies read here: libcurl gives up on a reply line of some
// hundreds of kilobytes, even one that says the message was taken.
class Connection final : public SmtpChannel {
public:
    Connection(Clock::time_point deadline, std::chrono::seconds replyLimit)
        : deadline_(deadline), replyLimit_(replyLimit), curl_(curl_easy_init()) {
        if (!curl_) {
            throw SmtpError(SmtpFailure::setup);
        }
        CURL* curl = curl_.get();
        setOption(curl, CURLOPT_OPENSOCKETFUNCTION, &Connection::openSocket);
        setOption(curl, CURLOPT_OPENSOCKETDATA, this);
        setOption(curl, CURLOPT_SOCKOPTFUNCTION, &Connection::alreadyConnected);
        setOption(curl, CURLOPT_CLOSESOCKETFUNCTION, &Connection::closeSocket);
        setOption(curl, CURLOPT_CLOSESOCKETDATA, this);
        setOption(curl, CURLOPT_VERBOSE, 1L);
        setOption(curl, CURLOPT_DEBUGFUNCTION, &Connection::onDebug);
        setOption(curl, CURLOPT_DEBUGDATA, this);
        setOption(curl, CURLOPT_ERRORBUFFER, errorBuffer_.data());
        setOption(curl, CURLOPT_CONNECT_ONLY, 1L);
    }

    // Runs on the session's own thread, as the rest of it: cleaning up a TLS
    // connection writes to the server, and the socket deadline bounds that.
    ~Connection() override {
        curl_.reset();
        if (dialed_ != noSocket) {
            socketDeadline_.close(dialed_);
        }
    }

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    CURL* handle() const { return curl_.get(); }

    // Makes the TCP connection before the deadline; throws when there is none.
    void dial(const std::string& url, Clock::time_point tcpDeadline) {
        setOption(curl_.get(), CURLOPT_URL, url.c_str());
        setOption(curl_.get(), CURLOPT_CONNECTTIMEOUT_MS, millisecondsUntil(tcpDeadline));
        const CURLcode result = perform();
        stage_ = Stage::Handing;
        if (callbackFailed_) {
            throw SmtpError(SmtpFailure::setup);
        }
        if (addresses_.empty()) {
            if (result == CURLE_OPERATION_TIMEDOUT) {
                throw SmtpError(SmtpFailure::connectTimeout);
            }
            if (result == CURLE_COULDNT_RESOLVE_HOST) {
                throw SmtpError(SmtpFailure::unknownServer);
            }
            throw SmtpError(SmtpFailure::unreachable);
        }
        dialed_ = connectToFirst(addresses_, tcpDeadline);
        if (dialed_ == noSocket) {
            throw SmtpError(connectTimedOut() ? SmtpFailure::connectTimeout
                                              : SmtpFailure::unreachable);
        }
        awaitingReply_ = true; // the greeting
        socketDeadline_.watch(dialed_, deadline_);
    }

    // The local end of the dialed socket names the client in EHLO.
    std::string ehloNameOfDialed() const { return ehloName(dialed_); }

    CURLcode perform() {
        lastReply_.clear();
        refusal_.clear();
        errorBuffer_[0] = '\0';
        setOption(curl_.get(), CURLOPT_TIMEOUT_MS, millisecondsUntil(deadline_));
        return curl_easy_perform(curl_.get());
    }

    // Greeting, EHLO, STARTTLS and log-in are done: the connection is ours to talk on.
    void established() { established_ = true; }
    bool authAccepted() const { return authAccepted_; }
    bool authSent() const { return authSent_; }
    bool startTlsRefused() const { return startTlsRefused_; }
    bool replyUnclear() const { return replyUnclear_; }
    bool callbackFailed() const { return callbackFailed_; }
    bool deadlinePassed() const { return socketDeadline_.passed(); }
    // The server's last 4xx or 5xx reply of the last transfer, else its last reply.
    const std::string& refusal() const { return refusal_.empty() ? lastReply_ : refusal_; }
    // libcurl's own words on the last failure, such as a certificate's fault.
    std::string libraryError() const { return keptReplyLine(errorBuffer_.data()); }
    const SmtpExtensions& extensions() const { return extensions_; }

    // QUIT is said unless the server still owes an answer: after silence it
    // would only wait for more.
    bool mayQuit() const { return established_ && !awaitingReply_; }

    void write(std::string_view bytes, Clock::time_point until) override {
        while (!bytes.empty()) {
            std::size_t sent = 0;
            const CURLcode result = curl_easy_send(curl_.get(), bytes.data(), bytes.size(), &sent);
            if (result != CURLE_OK && result != CURLE_AGAIN) {
                throw lost();
            }
            bytes.remove_prefix(sent);
            if (result == CURLE_AGAIN) {
                waitFor(true, until);
            }
        }
    }

    std::size_t read(char* buffer, std::size_t size, Clock::time_point until) override {
        for (;;) {
            std::size_t received = 0;
            const CURLcode result = curl_easy_recv(curl_.get(), buffer, size, &received);
            if (result == CURLE_OK && received > 0) {
                return received;
            }
            if (result != CURLE_AGAIN) {
                throw lost(); // zero bytes: the server closed the connection
            }
            waitFor(false, until);
        }
    }

    std::size_t readArrived(char* buffer, std::size_t size) override {
        std::size_t received = 0;
        return curl_easy_recv(curl_.get(), buffer, size, &received) == CURLE_OK ? received : 0;
    }

private:
    // Dialing: note the address and tell libcurl there is no socket, so that
    // it offers the next. Handing: give libcurl the connected socket, once.
    // Afterwards a lost connection is an error, never a reason to dial again.
    enum class Stage { Dialing, Handing, Connected };

    // The callbacks run inside libcurl: nothing may be thrown through it.
    // A failure is noted and libcurl is told to stop where it can be.
    static curl_socket_t openSocket(void* self, curlsocktype, curl_sockaddr* address) noexcept {
        auto& connection = *static_cast<Connection*>(self);
        switch (connection.stage_) {
        case Stage::Dialing:
            try {
                connection.noteAddress(*address);
            } catch (...) {
                connection.callbackFailed_ = true;
            }
            return CURL_SOCKET_BAD;
        case Stage::Handing:
            connection.stage_ = Stage::Connected;
            return std::exchange(connection.dialed_, noSocket);
        case Stage::Connected:
            break;
        }
        return CURL_SOCKET_BAD;
    }

    void noteAddress(const curl_sockaddr& offered) {
        SocketAddress address;
        address.family = offered.family;
        address.type = offered.socktype;
        address.protocol = offered.protocol;
        address.length = std::min<std::size_t>(offered.addrlen, address.address.size());
        std::memcpy(address.address.data(), &offered.addr, address.length);
        addresses_.push_back(address);
    }

    static int alreadyConnected(void*, curl_socket_t, curlsocktype) noexcept {
        return CURL_SOCKOPT_ALREADY_CONNECTED;
    }

    static int closeSocket(void* self, curl_socket_t socket) noexcept {
        static_cast<Connection*>(self)->socketDeadline_.close(socket);
        return 0;
    }

    // Only the server's replies are kept; of the client's own lines, which
    // carry the credentials, nothing but the command word is looked at.
    // A reply that cannot be noted makes the session fail.
    static int onDebug(CURL*, curl_infotype type, char* data, std::size_t size,
                       void* self) noexcept {
        auto& connection = *static_cast<Connection*>(self);
        try {
            const std::string_view text(data, size);
            if (type == CURLINFO_HEADER_IN) {
                connection.noteReply(text);
            } else if (type == CURLINFO_HEADER_OUT) {
                connection.noteCommand(text);
            }
        } catch (...) {
            connection.callbackFailed_ = true;
        }
        return 0;
    }

    // libcurl's own buffers are read before the socket is waited on, so
    // only a socket with nothing pending is waited for.
    void waitFor(bool forWriting, Clock::time_point until) {
        curl_socket_t socket = CURL_SOCKET_BAD;
        if (curl_easy_getinfo(curl_.get(), CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK ||
            socket == CURL_SOCKET_BAD) {
            throw lost();
        }
        switch (waitForSocket(socket, forWriting, std::min(until, deadline_))) {
        case SocketWait::ready:
            return;
        case SocketWait::timedOut:
            awaitingReply_ = true; // a QUIT would only wait for more silence
            throw SmtpError(SmtpFailure::noAnswer);
        case SocketWait::failed:
            break;
        }
        throw lost();
    }

    SmtpError lost() const {
        return SmtpError(deadlinePassed() ? SmtpFailure::noAnswer : SmtpFailure::connectionLost);
    }

    void noteCommand(std::string_view command) {
        authSent_ = authSent_ || command.starts_with("AUTH");
        if (command.starts_with("STARTTLS")) {
            startTlsSent_ = true;
            extensions_ = {}; // what counts is what the server offers over TLS
        }
        awaitingReply_ = true;
    }

    void noteReply(std::string_view data) {
        const std::string line = keptReplyLine(data);
        noteExtension(line);
        if (replyCode_.empty()) {
            replyCode_ = line.substr(0, 3);
        } else if (line.compare(0, 3, replyCode_) != 0) {
            replyUnclear_ = true;
        }
        if (!isLastLineOfReply(line)) {
            return;
        }
        replyCode_.clear();
        awaitingReply_ = false;
        if (startTlsSent_ && !startTlsAnswered_) {
            startTlsAnswered_ = true;
            startTlsRefused_ = !line.starts_with("220");
        }
        if (line.starts_with("235")) {
            authAccepted_ = true;
        }
        if (line.starts_with('4') || line.starts_with('5')) {
            refusal_ = line;
        }
        lastReply_ = line;
    }

    // "250-SIZE 35882577" or "250 SMTPUTF8" in the answer to EHLO.
    void noteExtension(std::string_view line) {
        if (!line.starts_with("250") || line.size() < 5) {
            return;
        }
        std::string keyword(line.substr(4, line.find(' ', 4) - 4));
        std::transform(keyword.begin(), keyword.end(), keyword.begin(),
                       [](unsigned char c) { return char(std::toupper(c)); });
        extensions_.size = extensions_.size || keyword == "SIZE";
        extensions_.smtpUtf8 = extensions_.smtpUtf8 || keyword == "SMTPUTF8";
    }

    Clock::time_point deadline_;
    std::chrono::seconds replyLimit_;
    std::vector<SocketAddress> addresses_;
    std::array<char, CURL_ERROR_SIZE> errorBuffer_{};
    // Declared before the handle: libcurl closes its socket through it.
    SocketDeadline socketDeadline_;
    CurlEasy curl_;
    SmtpExtensions extensions_;
    Stage stage_ = Stage::Dialing;
    NativeSocket dialed_ = noSocket;
    bool awaitingReply_ = false;
    bool established_ = false;
    bool startTlsSent_ = false;
    bool startTlsAnswered_ = false;
    bool startTlsRefused_ = false;
    bool authAccepted_ = false;
    bool authSent_ = false;
    bool replyUnclear_ = false;
    bool callbackFailed_ = false;
    std::string replyCode_; // of the reply being noted
    std::string lastReply_;
    std::string refusal_;
};

// Greeting, EHLO, STARTTLS and log-in, as libcurl reports them.
void checkHandshake(const Connection& connection, CURLcode result, bool logIn) {
    const std::string& reply = connection.refusal();
    if (connection.callbackFailed()) {
        throw SmtpError(SmtpFailure::setup);
    }
    if (connection.replyUnclear()) {
        throw SmtpError(SmtpFailure::unclearReply);
    }
    if (connection.startTlsRefused()) {
        throw SmtpError(SmtpFailure::tlsRefused, codeOf(reply), reply);
    }
    if (logIn && result == CURLE_OK && !connection.authAccepted()) {
        throw SmtpError(SmtpFailure::noLogInOffered);
    }
    if (logIn && result == CURLE_USE_SSL_FAILED) {
        throw SmtpError(SmtpFailure::noTlsForLogIn);
    }
    if (logIn && result == CURLE_LOGIN_DENIED) {
        // Without an AUTH, libcurl found none of the asked mechanisms among
        // those offered: nothing was sent, nothing refused.
        if (!connection.authSent()) {
            throw SmtpError(SmtpFailure::noLogInOffered);
        }
        throw SmtpError(SmtpFailure::logInRefused, codeOf(reply), statusOf(reply));
    }
    switch (result) {
    case CURLE_OK:
        return;
    case CURLE_OPERATION_TIMEDOUT:
        throw SmtpError(SmtpFailure::noAnswer);
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_REMOTE_ACCESS_DENIED:
        throw SmtpError(SmtpFailure::serverRefused, codeOf(reply), reply);
    case CURLE_PEER_FAILED_VERIFICATION:
        throw SmtpError(SmtpFailure::certificate, 0, connection.libraryError());
    case CURLE_SSL_CONNECT_ERROR:
        throw SmtpError(SmtpFailure::tlsFailed, 0, connection.libraryError());
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
        throw SmtpError(connection.deadlinePassed() ? SmtpFailure::noAnswer
                                                    : SmtpFailure::connectionLost);
    default:
        throw SmtpError(SmtpFailure::serverRefused, codeOf(reply),
                        reply.empty() ? "libcurl " + std::to_string(int(result)) : reply);
    }
}

// The message with the addresses that go into the envelope and the headers:
// each must be a mailbox, never "Jan <x@y>" or two addresses in one. Blanks
// around one are no part of it (the SMTP test keeps the reply address as typed).
MailMessage withCheckedAddresses(MailMessage message) {
    message.From.Address = Trim(message.From.Address);
    if (!isMailbox(message.From.Address)) {
        throw SmtpError(SmtpFailure::invalidSender);
    }
    for (std::size_t i = 0; i < message.Recipients.Count(); ++i) {
        std::string& address = message.Recipients[i].Address;
        address = Trim(address);
        if (!isMailbox(address)) {
            throw SmtpError(SmtpFailure::invalidAddress);
        }
    }
    return message;
}

std::string messageOnTheWire(const SmtpConfig& config, const MailMessage& message) {
    try {
        return mimeMessage(message, config.mailAgent, QDateTime::currentDateTime(),
                           newMessageId(message.From.Address));
    } catch (const Exception& e) {
        throw SmtpError(SmtpFailure::invalidMessage, 0, e.what());
    }
}

// connected is set once the connection can take the message.
void runSession(const SmtpConfig& config, const MailMessage& written, bool& connected) {
    checkServer(config);
    const MailMessage message = withCheckedAddresses(written);
    const std::string wire = messageOnTheWire(config, message);
    const SmtpLimits& limits = config.limits;
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + limits.session;
    const Clock::time_point tcpDeadline =
        std::min(deadline, start + std::max(limits.connect, std::chrono::milliseconds(1)));

    Connection connection(deadline, limits.reply);
    CURL* curl = connection.handle();
    const bool logIn = config.logIn != SmtpLogIn::None;
    const bool implicitTls = config.port == limits.implicitTlsPort;
    const std::string host =
        config.host.find(':') != std::string::npos ? "[" + config.host + "]" : config.host;
    const std::string server = std::string(implicitTls ? "smtps://" : "smtp://") + host + ":" +
                               std::to_string(config.port);

    setOption(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    setOption(curl, CURLOPT_PROXY, ""); // no proxy from the environment
    setOption(curl, CURLOPT_NOSIGNAL, 1L);
    setOption(curl, CURLOPT_QUICK_EXIT, 1L);
    setOption(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(limits.reply.count()));
    connection.dial(server, tcpDeadline);

    // The URL's path is the name libcurl gives in EHLO.
    char* escaped = curl_easy_escape(curl, connection.ehloNameOfDialed().c_str(), 0);
    if (escaped == nullptr) {
        throw SmtpError(SmtpFailure::setup);
    }
    const std::string url = server + "/" + escaped;
    curl_free(escaped);
    setOption(curl, CURLOPT_URL, url.c_str());
    // The handshake is bounded by the reply limit of each step and by the
    // session's own limit, not by the connect limit.
    setOption(curl, CURLOPT_CONNECTTIMEOUT_MS, long(limits.session.count()) * 1000L);
    // Without a log-in TLS is taken when offered; with one it is a must, so
    // that the password never goes out in clear text.
    setOption(curl, CURLOPT_USE_SSL, logIn ? long(CURLUSESSL_ALL) : long(CURLUSESSL_TRY));
    setOption(curl, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    setOption(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    setOption(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!limits.trustFile.empty()) {
        setOption(curl, CURLOPT_CAINFO, limits.trustFile.c_str());
    }
    if (logIn) {
        setOption(curl, CURLOPT_USERNAME, config.credentials.userName.c_str());
    }
    if (config.logIn == SmtpLogIn::Password) {
        setOption(curl, CURLOPT_PASSWORD, config.credentials.secret.text().c_str());
    } else if (logIn) {
        setOption(curl, CURLOPT_XOAUTH2_BEARER, config.credentials.secret.text().c_str());
        // Named, since libcurl takes OAUTHBEARER when both are offered and
        // Microsoft's servers take XOAUTH2 only.
        setOption(curl, CURLOPT_LOGIN_OPTIONS,
                  config.logIn == SmtpLogIn::Xoauth2 ? "AUTH=XOAUTH2" : "AUTH=OAUTHBEARER");
    }
    const CURLcode result = connection.perform();
    if (logIn) {
        // Logged in or not, libcurl's copies are no longer needed.
        curl_easy_setopt(curl, CURLOPT_PASSWORD, nullptr);
        curl_easy_setopt(curl, CURLOPT_XOAUTH2_BEARER, nullptr);
    }
    if (result == CURLE_OK) {
        connection.established();
    }
    checkHandshake(connection, result, logIn);
    connected = true;

    SmtpEnvelope envelope{.from = message.From.Address, .recipients = {}};
    for (const MailAddress& recipient : message.Recipients) {
        envelope.recipients.push_back(recipient.Address);
    }
    SmtpConversation conversation(connection, limits.reply);
    SmtpOutcome answer;
    try {
        answer = conversation.sendMessage(envelope, wire, connection.extensions());
    } catch (const SmtpError& error) {
        // After an unclear reply nobody knows what the server waits for: no goodbye.
        if (error.outcome().failure != SmtpFailure::unclearReply && connection.mayQuit()) {
            try {
                conversation.quit();
            } catch (const SmtpError&) {
                // The message did not go out; the goodbye changes nothing.
            }
        }
        throw;
    }
    if (config.messageAnswered) {
        try {
            config.messageAnswered(answer);
        } catch (...) {
            // Whoever listens, the session goes on the same.
        }
    }
    try {
        if (connection.mayQuit()) {
            conversation.quit();
        }
    } catch (const SmtpError& error) {
        // A reply out of step overturns the answer; a goodbye that does not
        // come leaves it as it was.
        if (error.outcome().failure == SmtpFailure::unclearReply) {
            throw;
        }
    }
    if (!answer.sent()) {
        throw SmtpError(answer.failure, answer.replyCode, answer.reply);
    }
}

} // namespace

SmtpOutcome sendMail(const SmtpConfig& config, const MailMessage& message) noexcept {
    SmtpOutcome outcome;
    bool connected = false;
    try {
        runBlocking([&] {
            try {
                runSession(config, message, connected);
            } catch (const SmtpError& error) {
                outcome = error.outcome();
            }
        });
    } catch (...) {
        outcome = SmtpOutcome();
        outcome.failure = SmtpFailure::setup;
    }
    outcome.connected = connected;
    return outcome;
}

} // namespace briefels
