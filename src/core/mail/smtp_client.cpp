#include "mail/smtp_client.h"

#include "mail/blocking_call.h"
#include "mail/curl_handles.h"
#include "mail/mime_message.h"
#include "mail/smtp_conversation.h"
#include "mail/smtp_reply.h"
#include "mail/socket_deadline.h"
#include "mail/tcp_connect.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <utility>
#include <vector>

#include <QDateTime>

namespace briefels {

namespace {

using Clock = std::chrono::steady_clock;

template <typename Value> void setOption(CURL* curl, CURLoption option, Value value) {
    if (curl_easy_setopt(curl, option, value) != CURLE_OK) {
        throw Exception("De verbinding kan niet worden ingesteld");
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
                                  reply[end] == '.' || reply[end] == ' ')) {
        ++end;
    }
    while (end > 0 && reply[end - 1] == ' ') {
        --end;
    }
    return reply.substr(0, end);
}

std::string withReply(const std::string& text, const std::string& reply) {
    return reply.empty() ? text : text + ": " + reply;
}

bool isHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
}

bool isIpv6Character(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
}

// "250 OK" ends a reply; "250-SIZE" is one of its earlier lines.
bool isLastLineOfReply(std::string_view line) {
    return line.size() >= 3 && (line.size() == 3 || line[3] == ' ');
}

} // namespace

// One easy handle and the one server connection it holds. libcurl finds the
// server's addresses; the TCP connection is made here, so that the connect
// time-out bounds it alone. A first transfer only collects the addresses; the
// second takes the socket connected to one of them and stops after greeting,
// EHLO, STARTTLS and AUTH. The message goes out on that connection through
// libcurl's raw send and receive, with replies read here: libcurl gives up on
// a reply line of some hundreds of kilobytes, even one that says the message
// was taken. Ending the connection says QUIT.
class SmtpClient::Connection final : public SmtpChannel {
public:
    Connection(Clock::time_point deadline, std::chrono::seconds replyLimit)
        : deadline_(deadline), replyLimit_(replyLimit), curl_(curl_easy_init()) {
        if (!curl_) {
            throw Exception("De verbinding kan niet worden ingesteld");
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
        setOption(curl, CURLOPT_CONNECT_ONLY, 1L);
    }

    // Says QUIT and waits for the answer, unless the server still owes one:
    // after silence it would only wait for more.
    ~Connection() override {
        try {
            runBlocking([this] {
                if (established_ && !awaitingReply_) {
                    try {
                        quitSession(*this, replyLimit_);
                    } catch (const Exception&) {
                        // The message's fate is known; a silent goodbye changes nothing.
                    }
                }
                curl_.reset();
            });
        } catch (...) {
            // The handle is cleaned up below, here and now.
        }
        curl_.reset();
        if (dialed_ >= 0) {
            socketDeadline_.close(dialed_);
        }
    }

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    CURL* handle() const { return curl_.get(); }

    // Makes the TCP connection before the deadline; throws when there is none.
    void dial(const std::string& url, const std::string& host, int port,
              Clock::time_point tcpDeadline, int timeoutMs) {
        setOption(curl_.get(), CURLOPT_URL, url.c_str());
        setOption(curl_.get(), CURLOPT_CONNECTTIMEOUT_MS, millisecondsUntil(tcpDeadline));
        const CURLcode result = perform();
        stage_ = Stage::Handing;
        const auto timedOut = [&] {
            return SmtpConnectTimeout("Geen verbinding met " + host + " binnen " +
                                      std::to_string(timeoutMs) + " ms");
        };
        if (addresses_.empty()) {
            if (result == CURLE_OPERATION_TIMEDOUT) {
                throw timedOut();
            }
            if (result == CURLE_COULDNT_RESOLVE_HOST) {
                throw Exception("Server " + host + " onbekend");
            }
        } else {
            dialed_ = connectToFirst(addresses_, tcpDeadline);
            if (dialed_ >= 0) {
                awaitingReply_ = true; // the greeting
                socketDeadline_.watch(dialed_, deadline_);
                return;
            }
            if (errno == ETIMEDOUT) {
                throw timedOut();
            }
        }
        throw Exception("Geen verbinding mogelijk met " + host + " poort " + std::to_string(port));
    }

    // The local end of the dialed socket names the client in EHLO.
    std::string ehloNameOfDialed() const { return ehloName(dialed_); }

    CURLcode perform() {
        lastReply_.clear();
        refusal_.clear();
        CURLcode result = CURLE_OK;
        setOption(curl_.get(), CURLOPT_TIMEOUT_MS, millisecondsUntil(deadline_));
        runBlocking([&] { result = curl_easy_perform(curl_.get()); });
        return result;
    }

    // Greeting, EHLO, STARTTLS and log-in are done: the connection is ours to talk on.
    void established() { established_ = true; }
    bool authAccepted() const { return authAccepted_; }
    bool startTlsRefused() const { return startTlsRefused_; }
    bool deadlinePassed() const { return socketDeadline_.passed(); }
    // The server's last 4xx or 5xx reply of the last transfer, else its last reply.
    const std::string& refusal() const { return refusal_.empty() ? lastReply_ : refusal_; }

    // A log-in that failed while connecting makes the send fail.
    void failSendWith(std::string error) { sendError_ = std::move(error); }
    const std::string& sendError() const { return sendError_; }

    void send(const MailMessage& message, const std::string& wire) {
        SmtpEnvelope envelope{.from = message.From.Address, .recipients = {}};
        for (const MailAddress& recipient : message.Recipients) {
            envelope.recipients.push_back(recipient.Address);
        }
        runBlocking([&] { sendMailTransaction(*this, envelope, wire, extensions_, replyLimit_); });
    }

    void write(std::string_view bytes, Clock::time_point until) override {
        while (!bytes.empty()) {
            std::size_t sent = 0;
            const CURLcode result = curl_easy_send(curl_.get(), bytes.data(), bytes.size(), &sent);
            if (result != CURLE_OK && result != CURLE_AGAIN) {
                throw lost();
            }
            bytes.remove_prefix(sent);
            if (result == CURLE_AGAIN) {
                waitFor(POLLOUT, until);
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
            waitFor(POLLIN, until);
        }
    }

private:
    // Dialing: note the address and tell libcurl there is no socket, so that
    // it offers the next. Handing: give libcurl the connected socket, once.
    // Afterwards a lost connection is an error, never a reason to dial again.
    enum class Stage { Dialing, Handing, Connected };

    static curl_socket_t openSocket(void* self, curlsocktype, curl_sockaddr* address) {
        auto& connection = *static_cast<Connection*>(self);
        switch (connection.stage_) {
        case Stage::Dialing:
            connection.noteAddress(*address);
            return CURL_SOCKET_BAD;
        case Stage::Handing:
            connection.stage_ = Stage::Connected;
            return std::exchange(connection.dialed_, -1);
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
        address.length = std::min<socklen_t>(offered.addrlen, sizeof address.address);
        std::memcpy(&address.address, &offered.addr, address.length);
        addresses_.push_back(address);
    }

    static int alreadyConnected(void*, curl_socket_t, curlsocktype) {
        return CURL_SOCKOPT_ALREADY_CONNECTED;
    }

    static int closeSocket(void* self, curl_socket_t socket) {
        static_cast<Connection*>(self)->socketDeadline_.close(socket);
        return 0;
    }

    // Only the server's replies are kept; of the client's own lines, which
    // carry the credentials, nothing but the command word is looked at.
    static int onDebug(CURL*, curl_infotype type, char* data, std::size_t size, void* self) {
        auto& connection = *static_cast<Connection*>(self);
        const std::string_view text(data, size);
        if (type == CURLINFO_HEADER_IN) {
            connection.noteReply(text);
        } else if (type == CURLINFO_HEADER_OUT) {
            connection.noteCommand(text);
        }
        return 0;
    }

    // libcurl's own buffers are read before the socket is waited on, so
    // only a socket with nothing pending is polled.
    void waitFor(short events, Clock::time_point until) {
        curl_socket_t socket = CURL_SOCKET_BAD;
        if (curl_easy_getinfo(curl_.get(), CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK ||
            socket == CURL_SOCKET_BAD) {
            throw lost();
        }
        pollfd waiting{.fd = socket, .events = events, .revents = 0};
        const auto end = std::min(until, deadline_);
        const int ready = Clock::now() < end ? poll(&waiting, 1, int(millisecondsUntil(end))) : 0;
        if (ready == 0) {
            awaitingReply_ = true; // a QUIT would only wait for more silence
            throw Exception("De server antwoordt niet");
        }
        if (ready < 0 && errno != EINTR) {
            throw lost();
        }
    }

    Exception lost() const {
        return deadlinePassed() ? Exception("De server antwoordt niet")
                                : Exception("De verbinding met de server is verbroken");
    }

    void noteCommand(std::string_view command) {
        if (command.starts_with("STARTTLS")) {
            startTlsSent_ = true;
            extensions_ = {}; // what counts is what the server offers over TLS
        }
        awaitingReply_ = true;
    }

    void noteReply(std::string_view data) {
        const std::string line = keptReplyLine(data);
        noteExtension(line);
        if (!isLastLineOfReply(line)) {
            return;
        }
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
    // Declared before the handle: libcurl closes its socket through it.
    SocketDeadline socketDeadline_;
    CurlEasy curl_;
    SmtpExtensions extensions_;
    Stage stage_ = Stage::Dialing;
    int dialed_ = -1;
    bool awaitingReply_ = false;
    bool established_ = false;
    bool startTlsSent_ = false;
    bool startTlsAnswered_ = false;
    bool startTlsRefused_ = false;
    bool authAccepted_ = false;
    std::string lastReply_;
    std::string refusal_;
    std::string sendError_;
};

SmtpClient::SmtpClient(SmtpClientOptions options) : options_(std::move(options)) {}

SmtpClient::~SmtpClient() {
    Disconnect();
}

void SmtpClient::checkServer() const {
    const bool ipv6 = Host.find(':') != std::string::npos;
    if (Host.empty() || !std::all_of(Host.begin(), Host.end(), isHostCharacter) ||
        (ipv6 && !std::all_of(Host.begin(), Host.end(), isIpv6Character))) {
        throw Exception("Ongeldige servernaam");
    }
    if (Port < 1 || Port > 65535) {
        throw Exception("Ongeldige poort " + std::to_string(Port));
    }
}

void SmtpClient::Connect(int timeoutMs) {
    Disconnect();
    checkServer();

    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + std::chrono::seconds(options_.sessionTimeoutSeconds);
    const Clock::time_point tcpDeadline =
        std::min(deadline, start + std::chrono::milliseconds(std::max(timeoutMs, 1)));

    auto connection = std::make_unique<Connection>(
        deadline, std::chrono::seconds(options_.responseTimeoutSeconds));
    CURL* curl = connection->handle();
    const bool login = AuthenticationType == SmtpAuthentication::atLogin;
    const bool implicitTls = Port == options_.implicitTlsPort;
    const std::string host = Host.find(':') != std::string::npos ? "[" + Host + "]" : Host;
    const std::string server =
        std::string(implicitTls ? "smtps://" : "smtp://") + host + ":" + std::to_string(Port);

    setOption(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    setOption(curl, CURLOPT_PROXY, ""); // no proxy from the environment
    setOption(curl, CURLOPT_NOSIGNAL, 1L);
    setOption(curl, CURLOPT_QUICK_EXIT, 1L);
    setOption(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(options_.responseTimeoutSeconds));
    connection->dial(server, Host, Port, tcpDeadline, timeoutMs);

    // The URL's path is the name libcurl gives in EHLO.
    char* escaped = curl_easy_escape(curl, connection->ehloNameOfDialed().c_str(), 0);
    if (escaped == nullptr) {
        throw Exception("De verbinding kan niet worden ingesteld");
    }
    const std::string url = server + "/" + escaped;
    curl_free(escaped);
    setOption(curl, CURLOPT_URL, url.c_str());
    // The handshake is bounded by the reply limit of each step and by the
    // session's own limit, not by the connect time-out.
    setOption(curl, CURLOPT_CONNECTTIMEOUT_MS, long(options_.sessionTimeoutSeconds) * 1000L);
    // Without a log-in TLS is taken when offered; with one it is a must, so
    // that the password never goes out in clear text.
    setOption(curl, CURLOPT_USE_SSL, login ? long(CURLUSESSL_ALL) : long(CURLUSESSL_TRY));
    setOption(curl, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    setOption(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    setOption(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options_.trustFile.empty()) {
        setOption(curl, CURLOPT_CAINFO, options_.trustFile.c_str());
    }
    if (login) {
        setOption(curl, CURLOPT_USERNAME, Username.c_str());
        setOption(curl, CURLOPT_PASSWORD, Password.c_str());
    }

    const CURLcode result = connection->perform();
    if (result == CURLE_OK) {
        connection->established();
    }
    if (connection->startTlsRefused()) {
        throw Exception(withReply("De server " + Host + " weigert een beveiligde verbinding",
                                  connection->refusal()));
    }
    if (login && result == CURLE_OK && !connection->authAccepted()) {
        connection->failSendWith("De server biedt geen inloggen aan");
    } else if (login && result == CURLE_USE_SSL_FAILED) {
        connection->failSendWith("Inloggen kan alleen over een beveiligde verbinding en de server "
                                 "biedt die niet aan");
    } else if (login && result == CURLE_LOGIN_DENIED) {
        const std::string status = statusOf(connection->refusal());
        connection->failSendWith("Inloggen geweigerd door de server" +
                                 (status.empty() ? "" : " (" + status + ")"));
    } else if (result != CURLE_OK) {
        const std::string& reply = connection->refusal();
        switch (result) {
        case CURLE_OPERATION_TIMEDOUT:
            throw Exception("De server " + Host + " antwoordt niet");
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_REMOTE_ACCESS_DENIED:
            throw Exception(withReply("De server weigert de verbinding", reply));
        case CURLE_PEER_FAILED_VERIFICATION:
            throw Exception("Het certificaat van " + Host + " is niet te vertrouwen");
        case CURLE_SSL_CONNECT_ERROR:
            throw Exception("Beveiligde verbinding met " + Host + " mislukt");
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
            if (connection->deadlinePassed()) {
                throw Exception("De server " + Host + " antwoordt niet");
            }
            throw Exception("De server " + Host + " verbrak de verbinding");
        default:
            throw Exception("Verbinden met " + Host + " mislukt (fout " +
                            std::to_string(int(result)) + ")");
        }
    }
    connection_ = std::move(connection);
}

void SmtpClient::Send(const MailMessage& message) {
    if (!connection_) {
        throw Exception("Niet verbonden met de server");
    }
    if (!connection_->sendError().empty()) {
        throw Exception(connection_->sendError());
    }
    const std::string wire = mimeMessage(message, MailAgent, QDateTime::currentDateTime(),
                                         newMessageId(message.From.Address));
    connection_->send(message, wire);
}

void SmtpClient::Disconnect() noexcept {
    connection_.reset();
}

} // namespace briefels
