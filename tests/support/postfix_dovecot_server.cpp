#include "postfix_dovecot_server.h"

#include "temp_dir.h"

#include <stdexcept>

#include <unistd.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>

namespace briefels::test {

namespace {

// Postfix starts in seconds; a loaded machine takes longer.
constexpr int startBoundMs = 60000;

} // namespace

class PostfixDovecotServer::Process final {
public:
    TempDir folder;
    QProcess process;
};

bool PostfixDovecotServer::available() {
    return geteuid() == 0 && !QStandardPaths::findExecutable("postfix").isEmpty() &&
           !QStandardPaths::findExecutable("dovecot").isEmpty();
}

PostfixDovecotServer::PostfixDovecotServer(int relayPort, const std::string& introspectionUrl,
                                           const std::string& user, const std::string& password)
    : process_(std::make_unique<Process>()) {
    QProcess& process = process_->process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start("/usr/bin/python3",
                  {BRIEFELS_POSTFIX_DOVECOT_SCRIPT, "--dir",
                   QString::fromStdString(process_->folder.path().string()), "--relay",
                   QString::number(relayPort), "--introspection-url",
                   QString::fromStdString(introspectionUrl), "--user",
                   QString::fromStdString(user), "--password", QString::fromStdString(password)});
    const QDeadlineTimer deadline(startBoundMs);
    while (port_ == 0 && !deadline.hasExpired()) {
        if (!process.canReadLine() && !process.waitForReadyRead(int(deadline.remainingTime()))) {
            break;
        }
        while (process.canReadLine()) {
            const std::string line = process.readLine().trimmed().toStdString();
            if (line.starts_with("TRUST ")) {
                trustFile_ = line.substr(6);
            } else if (line.starts_with("PORT ")) {
                port_ = std::stoi(line.substr(5));
            }
        }
    }
    if (port_ == 0) {
        throw std::runtime_error("Postfix and Dovecot did not start; see their logs in " +
                                 process_->folder.path().string());
    }
}

PostfixDovecotServer::~PostfixDovecotServer() {
    QProcess& process = process_->process;
    process.closeWriteChannel();
    if (!process.waitForFinished(startBoundMs)) {
        process.kill();
        process.waitForFinished();
    }
}

} // namespace briefels::test
