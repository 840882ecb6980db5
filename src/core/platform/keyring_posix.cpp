/*
 * Runs one keyring request through a QtKeychain job and hands the outcome to a callback. jobFor
 * builds a read, write or delete job for the request's key under one service name.
 * startKeyringCall connects the job's finished signal to a lambda and then starts the job. The
 * lambda maps the job's error to a KeyringStatus with statusOf, copies the secret out of a
 * successful read and passes the reply to the callback.
 */
#include "platform/keyring.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <qt6keychain/keychain.h>

namespace briefels {

namespace {

const QString service = QStringLiteral("Briefels");

// A missing entry counts as done, so reading an absent key gives a done reply with no secret
// filled in, and removing an absent key succeeds.
KeyringStatus statusOf(QKeychain::Error error) {
    switch (error) {
    case QKeychain::NoError:
    case QKeychain::EntryNotFound:
        return KeyringStatus::done;
    // A locked collection whose unlock prompt was cancelled.
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return KeyringStatus::refused;
    default: // no Secret Service, no D-Bus session, nothing that serves it
        return KeyringStatus::none;
    }
}

QKeychain::Job* jobFor(const KeyringRequest& request) {
    const QString key = QString::fromStdString(request.key);
    switch (request.kind) {
    case KeyringRequest::Kind::read: {
        auto* job = new QKeychain::ReadPasswordJob(service);
        job->setKey(key);
        return job;
    }
    case KeyringRequest::Kind::write: {
        auto* job = new QKeychain::WritePasswordJob(service);
        job->setKey(key);
        const std::string& secret = request.secret.text();
        // The secret goes in as binary data, so its bytes are stored unchanged, embedded zero
        // bytes included.
        job->setBinaryData(QByteArray(secret.data(), qsizetype(secret.size())));
        return job;
    }
    // Remove breaks out to the delete job below, which also serves any value outside the three
    // kinds.
    case KeyringRequest::Kind::remove:
        break;
    }
    auto* job = new QKeychain::DeletePasswordJob(service);
    job->setKey(key);
    return job;
}

} // namespace

// The job deletes itself once it has finished. One that never finishes stays:
// QtKeychain's callbacks still point at it.
void startKeyringCall(const KeyringRequest& request, std::function<void(KeyringReply)> answer) {
    QKeychain::Job* const job = jobFor(request);
    QObject::connect(job, &QKeychain::Job::finished, job,
                     [answer = std::move(answer)](QKeychain::Job* finished) {
                         KeyringReply reply;
                         reply.status = statusOf(finished->error());
                         // Only a read without error fills the secret; EntryNotFound is also done
                         // but leaves reply.secret as it was constructed.
                         if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished);
                             read != nullptr && finished->error() == QKeychain::NoError) {
                             const QByteArray data = read->binaryData();
                             reply.secret = WipedText(data.toStdString());
                         }
                         answer(std::move(reply));
                     });
    // The finished connection is made first, so the callback is in place before the job can
    // finish.
    job->start();
}

} // namespace briefels
