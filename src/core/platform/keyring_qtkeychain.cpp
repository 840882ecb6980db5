/*
 * Blocking keyring calls on QtKeychain. Each function builds a job on the stack and runs it in a
 * nested event loop through finish; answered then reduces the error to success or failure.
 * onMainThread carries that work to the application's thread and blocks the caller until it is
 * done. Without a QCoreApplication it returns a default answer, which counts as failed.
 */
#include "platform/keyring.h"

#include <functional>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <qt6keychain/keychain.h>

namespace briefels {

namespace {

// The error starts as NoBackendAvailable, so a default-built answer, as onMainThread returns
// without an application, is never taken for success.
struct KeyringAnswer {
    QKeychain::Error error = QKeychain::NoBackendAvailable;
    QByteArray data;
};

// An absent entry counts as answered, so removing a missing key succeeds and a missing read
// returns a value rather than nullopt.
bool answered(const KeyringAnswer& answer) {
    return answer.error == QKeychain::NoError || answer.error == QKeychain::EntryNotFound;
}

// QtKeychain starts every job through one object of its own, which serves
// only the thread that first used it: the main thread runs them all.
KeyringAnswer onMainThread(const std::function<KeyringAnswer()>& work) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        return {};
    }
    if (QThread::currentThread() == application->thread()) {
        return work();
    }
    KeyringAnswer answer;
    // The lambda writes answer by reference; it stays alive because this thread blocks until the
    // main thread has run the lambda.
    QMetaObject::invokeMethod(
        application, [&] { answer = work(); }, Qt::BlockingQueuedConnection);
    return answer;
}

// The user's input waits meanwhile: a second click on OK must not store twice.
KeyringAnswer finish(QKeychain::Job& job) {
    // Auto-delete is off because the job lives on the caller's stack, and its error and data are
    // read after the loop ends.
    job.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The data stays empty here; readFromKeyring copies it out of the job itself.
    return {job.error(), {}};
}

const QString service = QStringLiteral("Briefels");

} // namespace

std::optional<std::string> readFromKeyring(const std::string& key) {
    const KeyringAnswer answer = onMainThread([&] {
        QKeychain::ReadPasswordJob job(service);
        job.setKey(QString::fromStdString(key));
        KeyringAnswer read = finish(job);
        read.data = job.binaryData();
        return read;
    });
    if (!answered(answer)) {
        return std::nullopt;
    }
    // EntryNotFound also reaches here, so an absent key gives the job's binary data instead of
    // nullopt.
    return answer.data.toStdString();
}

bool writeToKeyring(const std::string& key, std::string_view secret) {
    return answered(onMainThread([&] {
        QKeychain::WritePasswordJob job(service);
        job.setKey(QString::fromStdString(key));
        job.setBinaryData(QByteArray(secret.data(), qsizetype(secret.size())));
        return finish(job);
    }));
}

bool removeFromKeyring(const std::string& key) {
    return answered(onMainThread([&] {
        QKeychain::DeletePasswordJob job(service);
        job.setKey(QString::fromStdString(key));
        return finish(job);
    }));
}

} // namespace briefels
