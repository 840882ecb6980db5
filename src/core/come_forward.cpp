/*
 * Lets a later copy started on the same folder signal the copy that holds it. Both derive one
 * socket name from the folder's path; the holder listens and runs its callback on each call, and
 * the caller only connects and disconnects. No data is exchanged.
 */
#include "come_forward.h"

#include "platform/foreground.h"
#include "platform/private_socket.h"

#include <utility>

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace briefels {

namespace {

constexpr int answerMs = 1000;

// One name for every way of writing the folder, of the user's own.
QString socketName(const std::string& folder) {
    const QFileInfo info(QString::fromStdString(folder));
    // canonicalFilePath is empty when the folder does not exist, so the absolute path stands in;
    // either way the SHA-256 hash keeps the name short and free of path separators.
    const QString canonical = info.canonicalFilePath();
    const QByteArray hash = QCryptographicHash::hash(
        (canonical.isEmpty() ? info.absoluteFilePath() : canonical).toUtf8(),
        QCryptographicHash::Sha256);
    return privateSocketName(QStringLiteral("briefels-") +
                             QString::fromLatin1(hash.toHex().left(16)));
}

} // namespace

ComeForwardListener::ComeForwardListener(const std::string& folder,
                                         std::function<void()> comeForward)
    : server_(std::make_unique<QLocalServer>()) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(),
                     [server = server_.get(), comeForward = std::move(comeForward)] {
                         // Every pending connection is closed and freed here, so a burst of calls
                         // runs comeForward once per signal, not once per connection.
                         while (QLocalSocket* call = server->nextPendingConnection()) {
                             call->disconnectFromServer();
                             call->deleteLater();
                         }
                         comeForward();
                     });
    const QString name = socketName(folder);
    // A socket left by a copy that was killed: this copy holds the folder, so
    // nobody else listens on it.
    if (!server_->listen(name) && server_->serverError() == QAbstractSocket::AddressInUseError) {
        QLocalServer::removeServer(name);
        server_->listen(name);
    }
}

ComeForwardListener::~ComeForwardListener() = default;

void askToComeForward(const std::string& folder, std::int64_t holder) {
    allowToComeForward(holder);
    QLocalSocket call;
    call.connectToServer(socketName(folder));
    if (call.waitForConnected(answerMs)) {
        call.disconnectFromServer();
    }
}

} // namespace briefels
