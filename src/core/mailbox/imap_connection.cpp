/*
 * Opens one logged-in IMAP connection through libcurl while doing the TCP connect itself. A first
 * transfer only collects the server's resolved addresses, refusing each one, so libcurl never
 * connects. connectToFirst then dials them within the connect limit, and a second transfer
 * receives that socket and runs the greeting, TLS and log-in. With CONNECT_ONLY, later commands
 * use curl_easy_send and curl_easy_recv, waiting on the socket whenever libcurl answers
 * CURLE_AGAIN. The Handle's callbacks record addresses, log-in activity and server lines for error
 * messages, and a SocketDeadline ends the socket at the session deadline.
 */
#include "mailbox/imap_connection.h"

#include "mail/curl_handles.h"
#include "mail/smtp_reply.h"
#include "mail/socket_deadline.h"
#include "mail/tcp_connect.h"
#include "mailbox/mailbox_error.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace briefels {

namespace {

using Clock = ImapChannel::Clock;

// The socket dialed here is returned from libcurl's open-socket callback, so both must use the
// same socket type.
static_assert(std::is_same_v<NativeSocket, curl_socket_t>, "libcurl takes the system's sockets");

// Any option libcurl refuses, for instance one its build lacks, becomes a setup failure instead of
// leaving the default in place.
template <typename Value> void setOption(CURL* curl, CURLoption option, Value value) {
    if (curl_easy_setopt(curl, option, value) != CURLE_OK) {
        throw MailboxError(MailboxFailure::setup);
    }
}

// Rounded up and at least 1 ms, because a timeout of 0 means no limit to libcurl; a deadline
// already passed therefore gives 1 ms and a prompt timeout.
long millisecondsUntil(Clock::time_point moment) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(moment - Clock::now());
    return std::max(1L, long(left.count()));
}

// Accepts letters, digits, '-', '.', '_', ':' for IPv6 literals, and bytes from 0x80 upward for
// non-ASCII names; '/', '@', '?', '#', spaces and the like are refused by serverUrl.
bool isHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
}

// The server's address as a URL takes it, or a throw for a name that could
// make the URL say something else.
std::string serverUrl(const ImapConfig& config) {
    const std::string& host = config.host;
    if (host.empty() || !std::all_of(host.begin(), host.end(), isHostCharacter) ||
        config.port < 1 || config.port > 65535) {
        throw MailboxError(MailboxFailure::invalidServer);
    }
    const std::string bracketed = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return std::string(config.security == ImapSecurity::tls ? "imaps://" : "imap://") + bracketed +
           ":" + std::to_string(config.port) + "/";
}

} // namespace

// The easy handle, its one socket and what libcurl reported of the
// handshake. Dialing: the first transfer only collects the addresses, each
// refused to libcurl; Handing: the second takes the socket connected here,
// once. Afterwards a lost connection is an error, never a reason to dial again.
class ImapConnection::Handle final {
public:
    enum class Stage { Dialing, Handing, Connected };

    // Options that stay the same for both transfers are set here once; the URL, credentials and
    // TLS settings follow in dial and in the connection's constructor.
    Handle(Clock::time_point deadline) : deadline_(deadline), curl_(curl_easy_init()) {
        if (!curl_) {
            throw MailboxError(MailboxFailure::setup);
        }
        CURL* curl = curl_.get();
        setOption(curl, CURLOPT_OPENSOCKETFUNCTION, &Handle::openSocket);
        setOption(curl, CURLOPT_OPENSOCKETDATA, this);
        setOption(curl, CURLOPT_SOCKOPTFUNCTION, &Handle::alreadyConnected);
        setOption(curl, CURLOPT_CLOSESOCKETFUNCTION, &Handle::closeSocket);
        setOption(curl, CURLOPT_CLOSESOCKETDATA, this);
        // libcurl calls the debug function only in verbose mode, and onDebug needs it to see the
        // IMAP lines.
        setOption(curl, CURLOPT_VERBOSE, 1L);
        setOption(curl, CURLOPT_DEBUGFUNCTION, &Handle::onDebug);
        setOption(curl, CURLOPT_DEBUGDATA, this);
        setOption(curl, CURLOPT_ERRORBUFFER, errorBuffer_.data());
        // Each perform stops after the protocol's connect phase, which for IMAP includes the
        // greeting, STARTTLS and log-in, and leaves the connection to curl_easy_send and
        // curl_easy_recv.
        setOption(curl, CURLOPT_CONNECT_ONLY, 1L);
        setOption(curl, CURLOPT_PROTOCOLS_STR, "imap,imaps");
        setOption(curl, CURLOPT_PROXY, ""); // no proxy from the environment
        // No signal handlers are installed by libcurl, as required when it runs on a thread of its
        // own.
        setOption(curl, CURLOPT_NOSIGNAL, 1L);
        setOption(curl, CURLOPT_QUICK_EXIT, 1L);
    }

    // Cleaning up a TLS connection writes to the server; the socket deadline
    // bounds that, and libcurl's LOGOUT after ours meets a closed connection.
    ~Handle() {
        // The handle is cleaned up first, while the socket deadline still bounds its writes.
        // dialed_ still holds a socket only when libcurl never took it; once the socket is handed
        // over, libcurl closes it through closeSocket.
        curl_.reset();
        if (dialed_ != noSocket) {
            socketDeadline_.close(dialed_);
        }
    }

    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    CURL* curl() const { return curl_.get(); }

    // The TCP connection before tcpDeadline, or a throw.
    void dial(const std::string& url, Clock::time_point tcpDeadline) {
        // This perform cannot connect, because openSocket refuses every address while Dialing; its
        // result matters only when no address was collected.
        setOption(curl(), CURLOPT_URL, url.c_str());
        setOption(curl(), CURLOPT_CONNECTTIMEOUT_MS, millisecondsUntil(tcpDeadline));
        const CURLcode result = perform();
        // The stage changes before anything can throw, so the next perform's open-socket request
        // receives the dialed socket.
        stage_ = Stage::Handing;
        if (callbackFailed_) {
            throw MailboxError(MailboxFailure::setup);
        }
        if (addresses_.empty()) {
            // With no address collected, a timeout maps to connectTimeout, a failed name lookup to
            // unknownServer, and anything else to unreachable.
            throw MailboxError(result == CURLE_OPERATION_TIMEDOUT ? MailboxFailure::connectTimeout
                               : result == CURLE_COULDNT_RESOLVE_HOST
                                   ? MailboxFailure::unknownServer
                                   : MailboxFailure::unreachable);
        }
        dialed_ = connectToFirst(addresses_, tcpDeadline);
        if (dialed_ == noSocket) {
            throw MailboxError(connectTimedOut() ? MailboxFailure::connectTimeout
                                                 : MailboxFailure::unreachable);
        }
        socketDeadline_.watch(dialed_, deadline_);
    }

    // The error buffer is cleared so that libraryError never reports text left by an earlier
    // transfer. The total timeout is recomputed from the session deadline on every call.
    CURLcode perform() {
        errorBuffer_[0] = '\0';
        setOption(curl(), CURLOPT_TIMEOUT_MS, millisecondsUntil(deadline_));
        return curl_easy_perform(curl());
    }

    // Greeting, STARTTLS and log-in, as libcurl reports them.
    void checkHandshake(CURLcode result) const {
        if (callbackFailed_) {
            throw MailboxError(MailboxFailure::setup);
        }
        switch (result) {
        case CURLE_OK:
            // A finished handshake with no LOGIN or AUTHENTICATE seen leaves the session
            // unauthenticated, so it counts as noLogIn.
            if (!logInSent_) {
                throw MailboxError(MailboxFailure::noLogIn);
            }
            return;
        case CURLE_LOGIN_DENIED:
            // Without a log-in sent, libcurl found none the server takes.
            throw MailboxError(logInSent_ ? MailboxFailure::logInRefused : MailboxFailure::noLogIn,
                               lastTagged_);
        case CURLE_USE_SSL_FAILED:
        case CURLE_SSL_CONNECT_ERROR:
            throw MailboxError(MailboxFailure::tlsFailed, libraryError());
        case CURLE_PEER_FAILED_VERIFICATION:
            throw MailboxError(MailboxFailure::certificate, libraryError());
        case CURLE_OPERATION_TIMEDOUT:
            throw MailboxError(MailboxFailure::noAnswer);
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
            throw lost();
        default:
            // For any other code, the last server line explains the failure; without one, the code
            // number is shown, for example "libcurl 8".
            throw MailboxError(MailboxFailure::serverRefused,
                               lastLine_.empty() ? "libcurl " + std::to_string(int(result))
                                                 : lastLine_);
        }
    }

    // The socket is the one libcurl uses after CONNECT_ONLY, and the wait ends at the earlier of
    // until and the session deadline.
    void waitFor(bool forWriting, Clock::time_point until) {
        curl_socket_t socket = CURL_SOCKET_BAD;
        if (curl_easy_getinfo(curl(), CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK ||
            socket == CURL_SOCKET_BAD) {
            throw lost();
        }
        switch (waitForSocket(socket, forWriting, std::min(until, deadline_))) {
        case SocketWait::ready:
            return;
        case SocketWait::timedOut:
            throw MailboxError(MailboxFailure::noAnswer);
        case SocketWait::failed:
            break;
        }
        throw lost();
    }

    // Once the socket deadline has passed, the session deadline ended the socket, so the error
    // reads as no answer rather than a lost connection.
    MailboxError lost() const {
        return MailboxError(socketDeadline_.passed() ? MailboxFailure::noAnswer
                                                     : MailboxFailure::connectionLost);
    }

private:
    // The callbacks run inside libcurl: nothing may be thrown through it.
    static curl_socket_t openSocket(void* self, curlsocktype, curl_sockaddr* address) noexcept {
        // While Dialing, each address is copied, cut to the size of SocketAddress's storage, and
        // refused; a failed allocation is flagged instead of thrown. While Handing, the dialed
        // socket is given out once, and the exchange leaves dialed_ empty so the destructor does
        // not close a socket libcurl now owns. When Connected, any further request gets no socket.
        auto& handle = *static_cast<Handle*>(self);
        switch (handle.stage_) {
        case Stage::Dialing:
            try {
                SocketAddress noted;
                noted.family = address->family;
                noted.type = address->socktype;
                noted.protocol = address->protocol;
                noted.length = std::min<std::size_t>(address->addrlen, noted.address.size());
                std::memcpy(noted.address.data(), &address->addr, noted.length);
                handle.addresses_.push_back(noted);
            } catch (...) {
                handle.callbackFailed_ = true;
            }
            return CURL_SOCKET_BAD;
        case Stage::Handing:
            handle.stage_ = Stage::Connected;
            return std::exchange(handle.dialed_, noSocket);
        case Stage::Connected:
            break;
        }
        return CURL_SOCKET_BAD;
    }

    // This tells libcurl that the socket it received is already connected, so it makes no connect
    // call of its own.
    static int alreadyConnected(void*, curl_socket_t, curlsocktype) noexcept {
        return CURL_SOCKOPT_ALREADY_CONNECTED;
    }

    // Closing through the socket deadline also ends its watch on that socket; a return of 0
    // reports success to libcurl.
    static int closeSocket(void* self, curl_socket_t socket) noexcept {
        static_cast<Handle*>(self)->socketDeadline_.close(socket);
        return 0;
    }

    // Of the server's lines the last is kept, and the last tagged one, which
    // answers the log-in; of the client's own lines, which carry the
    // password or token, nothing but whether one logs in.
    static int onDebug(CURL*, curl_infotype type, char* data, std::size_t size,
                       void* self) noexcept {
        // Server lines starting with "* " (untagged) or "+" (continuation) are not tagged answers.
        // For a tagged line such as "A002 NO [AUTHENTICATIONFAILED] Invalid", the tag is cut and "
        // NO [AUTHENTICATIONFAILED] Invalid" is kept. A line without a space yields an empty
        // substring, because min maps npos to size.
        auto& handle = *static_cast<Handle*>(self);
        try {
            const std::string_view text(data, size);
            if (type == CURLINFO_HEADER_IN) {
                handle.lastLine_ = keptReplyLine(text);
                if (!text.starts_with("* ") && !text.starts_with("+")) {
                    handle.lastTagged_ = keptReplyLine(text.substr(std::min(text.find(' '), size)));
                }
            } else if (type == CURLINFO_HEADER_OUT) {
                // The tag is skipped: "A001 LOGIN …" sets the flag, while a line without a space,
                // such as encoded SASL data, yields an empty command and leaves the flag as it
                // was.
                const std::size_t blank = text.find(' ');
                const std::string_view command =
                    blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
                handle.logInSent_ = handle.logInSent_ || command.starts_with("LOGIN ") ||
                                    command.starts_with("AUTHENTICATE ");
            }
        } catch (...) {
            handle.callbackFailed_ = true;
        }
        // libcurl expects 0 from a debug callback.
        return 0;
    }

    std::string libraryError() const { return keptReplyLine(errorBuffer_.data()); }

    Clock::time_point deadline_;
    // Filled only during the Dialing stage.
    std::vector<SocketAddress> addresses_;
    // libcurl writes into this buffer for as long as the handle lives, and it is declared before
    // curl_ so it is destroyed after it.
    std::array<char, CURL_ERROR_SIZE> errorBuffer_{};
    // Declared before the handle: libcurl closes its socket through it.
    SocketDeadline socketDeadline_;
    CurlEasy curl_;
    Stage stage_ = Stage::Dialing;
    NativeSocket dialed_ = noSocket;
    bool logInSent_ = false;
    bool callbackFailed_ = false;
    std::string lastLine_;
    std::string lastTagged_;
};

// The handle is created before the URL and log-in kind are checked; if either check throws, the
// handle is destroyed without a socket to close.
ImapConnection::ImapConnection(const ImapConfig& config, Clock::time_point deadline)
    : handle_(std::make_unique<Handle>(deadline)) {
    const std::string url = serverUrl(config);
    if (config.logIn == SmtpLogIn::None) {
        throw MailboxError(MailboxFailure::noLogIn);
    }
    const ImapLimits& limits = config.limits;
    // The connect limit is at least 1 ms and never reaches past the session deadline. For example,
    // a 5000 ms limit with a session deadline 3 s away gives a TCP deadline 3 s away.
    const Clock::time_point tcpDeadline =
        std::min(deadline, Clock::now() + std::max(limits.connect, std::chrono::milliseconds(1)));
    CURL* curl = handle_->curl();
    // Each server reply may take at most the reply limit, in whole seconds.
    setOption(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(limits.reply.count()));
    handle_->dial(url, tcpDeadline);

    // The handshake is bounded by the reply limit of each step and by the
    // session's own limit, not by the connect limit.
    setOption(curl, CURLOPT_CONNECTTIMEOUT_MS, long(limits.session.count()) * 1000L);
    // TLS is required, at version 1.2 or above, with the certificate and the host name both
    // verified.
    setOption(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    setOption(curl, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    setOption(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    setOption(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!limits.trustFile.empty()) {
        setOption(curl, CURLOPT_CAINFO, limits.trustFile.c_str());
    }
    setOption(curl, CURLOPT_USERNAME, config.credentials.userName.c_str());
    // Any log-in other than a password sends the token: XOAUTH2 when asked for, and OAUTHBEARER
    // otherwise.
    if (config.logIn == SmtpLogIn::Password) {
        setOption(curl, CURLOPT_PASSWORD, config.credentials.secret.text().c_str());
    } else {
        setOption(curl, CURLOPT_XOAUTH2_BEARER, config.credentials.secret.text().c_str());
        setOption(curl, CURLOPT_LOGIN_OPTIONS,
                  config.logIn == SmtpLogIn::Xoauth2 ? "AUTH=XOAUTH2" : "AUTH=OAUTHBEARER");
    }
    const CURLcode result = handle_->perform();
    // Logged in or not, libcurl's copies are no longer needed.
    curl_easy_setopt(curl, CURLOPT_PASSWORD, nullptr);
    curl_easy_setopt(curl, CURLOPT_XOAUTH2_BEARER, nullptr);
    handle_->checkHandshake(result);
}

ImapConnection::~ImapConnection() = default;

void ImapConnection::write(std::string_view bytes, Clock::time_point until) {
    // A partial send moves past the bytes sent before waiting: with 100 bytes and 60 sent under
    // CURLE_AGAIN, 40 remain once the socket is writable again.
    while (!bytes.empty()) {
        std::size_t sent = 0;
        const CURLcode result = curl_easy_send(handle_->curl(), bytes.data(), bytes.size(), &sent);
        if (result != CURLE_OK && result != CURLE_AGAIN) {
            throw handle_->lost();
        }
        bytes.remove_prefix(sent);
        if (result == CURLE_AGAIN) {
            handle_->waitFor(true, until);
        }
    }
}

std::size_t ImapConnection::read(char* buffer, std::size_t size, Clock::time_point until) {
    for (;;) {
        std::size_t received = 0;
        const CURLcode result = curl_easy_recv(handle_->curl(), buffer, size, &received);
        // CURLE_OK with zero bytes means the server closed the connection; it falls through to the
        // throw below.
        if (result == CURLE_OK && received > 0) {
            return received;
        }
        if (result != CURLE_AGAIN) {
            throw handle_->lost(); // zero bytes: the server closed the connection
        }
        handle_->waitFor(false, until);
    }
}

} // namespace briefels
