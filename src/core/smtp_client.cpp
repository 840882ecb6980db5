/*
 * Sends mail over SMTP with libcurl, holding one server connection per SmtpClient. Connect checks
 * Host and Port, builds a Connection, and runs a first transfer that only logs in and sends NOOP.
 * Transport errors there throw at once, while a failed log-in is stored and thrown by the next
 * Send. Send turns the message into MIME text and makes the second transfer on the same
 * connection, which may not dial anew by then. Disconnect, the next Connect and the destructor
 * drop the Connection, whose cleanup says QUIT. The server's reply lines are captured through
 * curl's debug callback and used for the error texts.
 */
#include "smtp_client.h"

#include "blocking_call.h"
#include "mime_message.h"

#include <algorithm>
#include <cctype>
#include <sys/socket.h>

#include <QDateTime>

#include <curl/curl.h>

namespace briefels {

namespace {

// The one connection of a session must never be replaced unnoticed.
constexpr long maxConnectionAgeSeconds = 24L * 60 * 60;
// Reply lines are cut to this many bytes before they are kept for error texts.
constexpr std::size_t maxReplyLength = 200;

// Any failing option ends the setup with an exception, so a handle is never used with an option
// silently missing.
template <typename Value> void setOption(CURL* curl, CURLoption option, Value value) {
    if (curl_easy_setopt(curl, option, value) != CURLE_OK) {
        throw Exception("De verbinding kan niet worden ingesteld");
    }
}

// "535 5.7.8" of "535 5.7.8 Authentication credentials invalid": the status
// alone, since the words of a refused log-in may repeat what was sent.
std::string statusOf(const std::string& reply) {
    // Keeps the leading digits, dots and spaces, then drops trailing spaces: "535 5.7.8
    // Authentication credentials invalid" gives "535 5.7.8".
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

// Bytes from 0x80 up are let through so that non-ASCII host names are allowed; ':' admits IPv6
// literals, which checkServer then checks more strictly.
bool isHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
}

bool isIpv6Character(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
}

} // namespace

// One easy handle and the one server connection it holds. The first transfer
// only connects (greeting, EHLO, STARTTLS, AUTH, then NOOP); the second sends
// the message on the same connection; cleaning up the handle sends QUIT.
class SmtpClient::Connection final {
public:
    Connection() : curl_(curl_easy_init()) {
        if (curl_ == nullptr) {
            throw Exception("De verbinding kan niet worden ingesteld");
        }
        // Every socket curl opens passes through openSocket, which is how refuseNewConnections
        // takes effect.
        setOption(curl_, CURLOPT_OPENSOCKETFUNCTION, &Connection::openSocket);
        setOption(curl_, CURLOPT_OPENSOCKETDATA, this);
        // Verbose mode is what makes curl call onDebug at all; onDebug is the only place the
        // server's replies are seen.
        setOption(curl_, CURLOPT_VERBOSE, 1L);
        setOption(curl_, CURLOPT_DEBUGFUNCTION, &Connection::onDebug);
        setOption(curl_, CURLOPT_DEBUGDATA, this);
        // Without this curl would write the output of the NOOP transfer to standard output.
        setOption(curl_, CURLOPT_WRITEFUNCTION, &Connection::discard);
        setOption(curl_, CURLOPT_READFUNCTION, &Connection::readUpload);
        setOption(curl_, CURLOPT_READDATA, this);
    }

    // The cleanup sends QUIT and waits for the answer.
    ~Connection() {
        // The handle goes first and the recipient list after, since the handle still refers to
        // that list until it is cleaned up.
        runBlocking([this] { curl_easy_cleanup(curl_); });
        curl_slist_free_all(recipients_);
    }

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    CURL* handle() const { return curl_; }

    CURLcode perform() {
        // Cleared so that refusal() reports only on this transfer.
        lastReply_.clear();
        refusal_.clear();
        CURLcode result = CURLE_OK;
        runBlocking([this, &result] { result = curl_easy_perform(curl_); });
        return result;
    }

    // From here on a lost connection is an error, not a reason to dial again.
    void refuseNewConnections() { allowNewSockets_ = false; }

    bool authAccepted() const { return authAccepted_; }
    // The server's last 4xx or 5xx reply of the last transfer, else its last reply.
    const std::string& refusal() const { return refusal_.empty() ? lastReply_ : refusal_; }

    bool tcpConnected() const {
        curl_off_t microseconds = 0;
        // A connect time above zero means the TCP handshake finished, which tells a silent server
        // apart from one that could not be reached.
        return curl_easy_getinfo(curl_, CURLINFO_CONNECT_TIME_T, &microseconds) == CURLE_OK &&
               microseconds > 0;
    }

    // A log-in that failed while connecting makes the send fail.
    void failSendWith(std::string error) { sendError_ = std::move(error); }
    const std::string& sendError() const { return sendError_; }

    void send(const MailMessage& message, const std::string& wire, int responseTimeoutSeconds) {
        for (const MailAddress& recipient : message.Recipients) {
            // The list is owned by the Connection and freed in its destructor; curl only reads it.
            curl_slist* list = curl_slist_append(recipients_, recipient.Address.c_str());
            if (list == nullptr) {
                throw Exception("Onvoldoende geheugen voor het bericht");
            }
            recipients_ = list;
        }
        upload_ = wire;
        uploadOffset_ = 0;
        // Clears the NOOP set by Connect, so this transfer does MAIL FROM, RCPT TO and DATA.
        setOption(curl_, CURLOPT_CUSTOMREQUEST, static_cast<const char*>(nullptr));
        setOption(curl_, CURLOPT_MAIL_FROM, message.From.Address.c_str());
        setOption(curl_, CURLOPT_MAIL_RCPT, recipients_);
        setOption(curl_, CURLOPT_UPLOAD, 1L);
        setOption(curl_, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload_.size()));
        // Every reply has its own limit; this one bounds a server that
        // answers each command just in time.
        setOption(curl_, CURLOPT_TIMEOUT_MS, 2000L * responseTimeoutSeconds);

        switch (const CURLcode result = perform()) {
        case CURLE_OK:
            return;
        case CURLE_SEND_ERROR:
        case CURLE_WEIRD_SERVER_REPLY:
            throw Exception(withReply("De server weigert het bericht", refusal()));
        case CURLE_OPERATION_TIMEDOUT:
            throw Exception("De server antwoordt niet");
        case CURLE_COULDNT_CONNECT:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
            throw Exception("De verbinding met de server is verbroken");
        default:
            throw Exception("Verzenden mislukt (fout " + std::to_string(int(result)) + ")");
        }
    }

private:
    static curl_socket_t openSocket(void* self, curlsocktype, curl_sockaddr* address) {
        if (!static_cast<Connection*>(self)->allowNewSockets_) {
            return CURL_SOCKET_BAD;
        }
        // SOCK_CLOEXEC keeps the socket from being inherited by programs this process starts.
        return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    }

    // Only the server's replies are looked at; the client's own lines are
    // dropped unseen, since they carry the credentials.
    static int onDebug(CURL*, curl_infotype type, char* data, std::size_t size, void* self) {
        // HEADER_IN carries the server's reply lines; the other types are ignored.
        if (type == CURLINFO_HEADER_IN) {
            static_cast<Connection*>(self)->noteReply(std::string_view(data, size));
        }
        return 0;
    }

    static std::size_t discard(char*, std::size_t size, std::size_t count, void*) {
        return size * count;
    }

    static std::size_t readUpload(char* buffer, std::size_t size, std::size_t count, void* self) {
        auto& connection = *static_cast<Connection*>(self);
        // Hands out at most one buffer at a time from uploadOffset_; once all is handed out the
        // length is 0, which tells curl the upload is complete.
        const std::size_t length =
            std::min(size * count, connection.upload_.size() - connection.uploadOffset_);
        connection.upload_.copy(buffer, length, connection.uploadOffset_);
        connection.uploadOffset_ += length;
        return length;
    }

    void noteReply(std::string_view data) {
        // Each reply loses its line end, is cut to maxReplyLength bytes and has its control bytes
        // turned into spaces, so it can go into a one-line error text.
        while (!data.empty() && (data.back() == '\n' || data.back() == '\r')) {
            data.remove_suffix(1);
        }
        std::string line(data.substr(0, maxReplyLength));
        for (char& c : line) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                c = ' ';
            }
        }
        // 235 is the SMTP reply to an accepted authentication.
        if (line.starts_with("235")) {
            authAccepted_ = true;
        }
        if (line.starts_with('4') || line.starts_with('5')) {
            refusal_ = line;
        }
        lastReply_ = line;
    }

    CURL* curl_;
    curl_slist* recipients_ = nullptr;
    bool allowNewSockets_ = true;
    bool authAccepted_ = false;
    std::string lastReply_;
    std::string refusal_;
    std::string sendError_;
    std::string upload_;
    std::size_t uploadOffset_ = 0;
};

// Only stores the options; nothing connects until Connect.
SmtpClient::SmtpClient(SmtpClientOptions options) : options_(std::move(options)) {}

SmtpClient::~SmtpClient() {
    Disconnect();
}

void SmtpClient::checkServer() const {
    // A colon marks an IPv6 literal, which may then hold only hex digits, ':' and '.': "::1"
    // passes, "mail.example.org" passes, "fe80::g" fails.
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
    // Closes any earlier connection first, so each Connect starts from a fresh handle.
    Disconnect();
    checkServer();

    auto connection = std::make_unique<Connection>();
    CURL* curl = connection->handle();
    const bool login = AuthenticationType == SmtpAuthentication::atLogin;
    // Only on the configured implicit TLS port does TLS start right away; on every other port it
    // goes through STARTTLS.
    const bool implicitTls = Port == options_.implicitTlsPort;
    const std::string host = Host.find(':') != std::string::npos ? "[" + Host + "]" : Host;
    const std::string url =
        std::string(implicitTls ? "smtps://" : "smtp://") + host + ":" + std::to_string(Port);

    setOption(curl, CURLOPT_URL, url.c_str());
    setOption(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    setOption(curl, CURLOPT_PROXY, ""); // no proxy from the environment
    setOption(curl, CURLOPT_NOSIGNAL, 1L);
    setOption(curl, CURLOPT_QUICK_EXIT, 1L);
    // Raised to at least 1 ms, since curl reads a zero connect timeout as its own default.
    setOption(curl, CURLOPT_CONNECTTIMEOUT_MS, long(std::max(timeoutMs, 1)));
    setOption(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(options_.responseTimeoutSeconds));
    // Lets the connection be reused for the second transfer however long the gap after the NOOP
    // is.
    setOption(curl, CURLOPT_MAXAGE_CONN, maxConnectionAgeSeconds);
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
    setOption(curl, CURLOPT_CUSTOMREQUEST, "NOOP");

    // The log-in cases come first and do not throw: Connect then succeeds and the stored text is
    // thrown by the next Send.
    const CURLcode result = connection->perform();
    // curl skips AUTH when the server offers no mechanism, so success without a 235 reply means no
    // log-in took place.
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
            // A timeout after the TCP handshake means the server stopped answering; only a timeout
            // before it is the SmtpConnectTimeout that the caller can tell apart.
            if (connection->tcpConnected()) {
                throw Exception("De server " + Host + " antwoordt niet");
            }
            throw SmtpConnectTimeout("Geen verbinding met " + Host + " binnen " +
                                     std::to_string(timeoutMs) + " ms");
        case CURLE_COULDNT_RESOLVE_HOST:
            throw Exception("Server " + Host + " onbekend");
        case CURLE_COULDNT_CONNECT:
            throw Exception("Geen verbinding mogelijk met " + Host + " poort " +
                            std::to_string(Port));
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
            throw Exception("De server " + Host + " verbrak de verbinding");
        default:
            throw Exception("Verbinden met " + Host + " mislukt (fout " +
                            std::to_string(int(result)) + ")");
        }
    }
    // Only a connection that got this far is kept; on any exception above it is destroyed when the
    // unique_ptr leaves scope.
    connection->refuseNewConnections();
    connection_ = std::move(connection);
}

void SmtpClient::Send(const MailMessage& message) {
    if (!connection_) {
        throw Exception("Niet verbonden met de server");
    }
    if (!connection_->sendError().empty()) {
        throw Exception(connection_->sendError());
    }
    // Each message gets the current time and a new message id, built from the sender's address.
    const std::string wire = mimeMessage(message, MailAgent, QDateTime::currentDateTime(),
                                         newMessageId(message.From.Address));
    connection_->send(message, wire, options_.responseTimeoutSeconds);
}

void SmtpClient::Disconnect() noexcept {
    connection_.reset();
}

} // namespace briefels
