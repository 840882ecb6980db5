#include "oauth/redirect_listener.h"

#include "platform/sockets.h"

#include <utility>
#include <vector>

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace briefels {

namespace {

// The browser shows the page the listener answers with; what it says is for
// the user, so Dutch, short, and it holds nothing the request brought.
std::string page(const std::string& text) {
    return "<!DOCTYPE html>\n<html lang=\"nl\"><head><meta charset=\"utf-8\">"
           "<title>Briefels</title></head><body>" +
           text + "</body></html>\n";
}

std::string httpAnswer(const std::string& status, const std::string& body) {
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()) +
           "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body;
}

const std::string received = page("Briefels heeft je aanmelding ontvangen. Je kunt dit venster "
                                  "sluiten en teruggaan naar Briefels.");
const std::string refusedByProvider =
    page("Het inloggen is niet gelukt. Je kunt dit venster sluiten; Briefels zegt waarom.");
const std::string notTheRedirect = page("Dit is niet het antwoord waarop Briefels wacht.");
const std::string tooLarge = page("Dit verzoek is te groot.");

// One browser connection: its bytes so far and its time limit.
class BrowserConnection final : public QObject {
public:
    BrowserConnection(QTcpSocket* accepted, QObject* parent) : QObject(parent), socket(accepted) {
        socket->setParent(this);
        // Qt reads no further than this ahead of us: a request line of
        // gigabytes never holds more memory than a head may.
        socket->setReadBufferSize(qint64(largestRedirectHead));
        limit.setSingleShot(true);
    }

    QTcpSocket* socket;
    QTimer limit{this};
    QByteArray head;
    bool ended = false; // answered or dropped; what it still sends does not count
};

} // namespace

class RedirectListener::Ports final {
public:
    Ports(std::string state, RedirectListenerLimits limits, Arrived arrived)
        : state_(std::move(state)), limits_(limits), arrived_(std::move(arrived)) {}

    bool listen(RedirectRule rule) {
        rule_ = rule;
        // The two addresses of localhost need the same port: a few tries
        // where the IPv6 one happens to be taken.
        for (int attempt = 0; attempt < 10; ++attempt) {
            auto* v4 = new QTcpServer(root_.get());
            if (!v4->listen(QHostAddress::LocalHost, 0)) {
                delete v4;
                return false;
            }
            if (rule == RedirectRule::loopbackIp) {
                return started({v4});
            }
            auto* v6 = new QTcpServer(root_.get());
            if (v6->listen(QHostAddress::LocalHostIPv6, v4->serverPort())) {
                return started({v4, v6});
            }
            const bool taken = v6->serverError() == QAbstractSocket::AddressInUseError;
            delete v6;
            if (!taken) {
                return started({v4}); // no IPv6 here: browsers reach localhost over IPv4
            }
            delete v4;
        }
        return false;
    }

    void close() {
        for (QTcpServer* server : servers_) {
            server->close();
        }
        servers_.clear();
        for (QObject* child : root_->children()) {
            auto* connection = dynamic_cast<BrowserConnection*>(child);
            if (connection != nullptr && !connection->ended) {
                drop(*connection);
            }
        }
    }

    int port() const { return servers_.empty() ? 0 : int(servers_.front()->serverPort()); }

    std::string redirectUri() const {
        const std::string port = std::to_string(this->port());
        return rule_ == RedirectRule::localhost ? "http://localhost:" + port
                                                : "http://127.0.0.1:" + port + "/";
    }

private:
    bool started(std::vector<QTcpServer*> servers) {
        servers_ = std::move(servers);
        for (QTcpServer* server : servers_) {
            QObject::connect(server, &QTcpServer::newConnection, root_.get(),
                             [this] { acceptWaiting(); });
        }
        return true;
    }

    // Takes the connections that wait, up to the number at once; the rest
    // wait in the system's queue, where the real browser's turn comes too.
    void acceptWaiting() {
        for (QTcpServer* server : servers_) {
            while (open_ < limits_.connectionsAtOnce && server->hasPendingConnections()) {
                take(server->nextPendingConnection());
            }
        }
        for (QTcpServer* server : servers_) {
            if (open_ < limits_.connectionsAtOnce) {
                server->resumeAccepting();
            } else {
                server->pauseAccepting();
            }
        }
    }

    void take(QTcpSocket* socket) {
        ++open_;
        auto* connection = new BrowserConnection(socket, root_.get());
        QObject::connect(&connection->limit, &QTimer::timeout, connection,
                         [this, connection] { drop(*connection); });
        QObject::connect(socket, &QTcpSocket::readyRead, connection,
                         [this, connection] { read(*connection); });
        QObject::connect(socket, &QTcpSocket::disconnected, connection, [this, connection] {
            end(*connection);
            connection->deleteLater();
        });
        connection->limit.start(limits_.connection);
    }

    void read(BrowserConnection& connection) {
        if (connection.ended) {
            connection.socket->readAll();
            return;
        }
        const qint64 room = qint64(largestRedirectHead) - connection.head.size();
        connection.head += connection.socket->read(room);
        const RedirectRequest request = readRedirectRequest(
            std::string_view(connection.head.constData(), std::size_t(connection.head.size())));
        switch (request.status) {
        case RedirectRequest::Status::incomplete:
            return;
        case RedirectRequest::Status::tooLarge:
            answer(connection, "431 Request Header Fields Too Large", tooLarge);
            return;
        case RedirectRequest::Status::malformed:
            answer(connection, "400 Bad Request", notTheRedirect);
            return;
        case RedirectRequest::Status::complete:
            break;
        }
        const RedirectVerdict verdict = judgeRedirect(request, "/", state_);
        if (verdict.kind == RedirectVerdict::Kind::refused) {
            answer(connection, "400 Bad Request", notTheRedirect);
            return;
        }
        answer(connection, "200 OK",
               verdict.kind == RedirectVerdict::Kind::code ? received : refusedByProvider);
        close();
        const Arrived arrived = std::exchange(arrived_, nullptr);
        if (arrived) {
            arrived(verdict); // the last thing: it may close what holds this listener
        }
    }

    // The answer and then the end of our side; what the peer still sends
    // is read and dropped until it closes, so that closing never throws
    // away the answer on its way (a reset would). The time limit still
    // stops a peer that never closes.
    void answer(BrowserConnection& connection, const std::string& status, const std::string& body) {
        end(connection);
        QTcpSocket* socket = connection.socket;
        const std::string bytes = httpAnswer(status, body);
        socket->write(bytes.data(), qint64(bytes.size()));
        const auto sent = [socket] {
            if (socket->bytesToWrite() == 0) {
                shutDownSending(NativeSocket(socket->socketDescriptor()));
            }
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, &connection, sent);
        socket->flush();
        sent();
    }

    void drop(BrowserConnection& connection) {
        end(connection);
        connection.socket->abort();
        connection.deleteLater();
    }

    void end(BrowserConnection& connection) {
        if (connection.ended) {
            return;
        }
        connection.ended = true;
        --open_;
        if (!servers_.empty()) {
            QTimer::singleShot(0, root_.get(), [this] { acceptWaiting(); });
        }
    }

    const std::string state_;
    const RedirectListenerLimits limits_;
    Arrived arrived_;
    RedirectRule rule_ = RedirectRule::loopbackIp;
    std::unique_ptr<QObject> root_ = std::make_unique<QObject>(); // servers and connections
    std::vector<QTcpServer*> servers_;
    int open_ = 0;
};

RedirectListener::RedirectListener(std::string state, RedirectListenerLimits limits,
                                   Arrived arrived)
    : ports_(std::make_unique<Ports>(std::move(state), limits, std::move(arrived))) {}

RedirectListener::~RedirectListener() = default;

bool RedirectListener::listen(RedirectRule rule) {
    return ports_->listen(rule);
}

void RedirectListener::close() {
    ports_->close();
}

int RedirectListener::port() const {
    return ports_->port();
}

std::string RedirectListener::redirectUri() const {
    return ports_->redirectUri();
}

} // namespace briefels
