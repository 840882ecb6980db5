#include "files/secret_store.h"

#include "exception.h"
#include "files/ini_file.h"
#include "files/settings.h"

#include <filesystem>
#include <functional>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <qt6keychain/keychain.h>

namespace briefels {

namespace {

const char* const section = "Smtp";

struct KeyringAnswer {
    QKeychain::Error error = QKeychain::NoBackendAvailable;
    QByteArray data;
};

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
    QMetaObject::invokeMethod(
        application, [&] { answer = work(); }, Qt::BlockingQueuedConnection);
    return answer;
}

// The user's input waits meanwhile: a second click on OK must not store twice.
KeyringAnswer finish(QKeychain::Job& job) {
    job.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return {job.error(), {}};
}

const QString service = QStringLiteral("Briefels");

KeyringAnswer readFromKeyring(const QString& key) {
    return onMainThread([&] {
        QKeychain::ReadPasswordJob job(service);
        job.setKey(key);
        KeyringAnswer answer = finish(job);
        answer.data = job.binaryData();
        return answer;
    });
}

KeyringAnswer writeToKeyring(const QString& key, std::string_view secret) {
    return onMainThread([&] {
        QKeychain::WritePasswordJob job(service);
        job.setKey(key);
        job.setBinaryData(QByteArray(secret.data(), qsizetype(secret.size())));
        return finish(job);
    });
}

KeyringAnswer removeFromKeyring(const QString& key) {
    return onMainThread([&] {
        QKeychain::DeletePasswordJob job(service);
        job.setKey(key);
        return finish(job);
    });
}

// Scrambled, a byte would become a zero byte or a line break, which the file
// cannot hold.
bool storableInFile(std::string_view secret) {
    const std::string stored = scramblePassword(secret);
    return stored.find_first_of(std::string_view("\0\n\r", 3)) == std::string::npos;
}

} // namespace

SecretStore::SecretStore(std::string settingsFile) : settingsFile_(std::move(settingsFile)) {}

std::string SecretStore::keyringKey(const std::string& name) const {
    const std::filesystem::path file = std::filesystem::absolute(settingsFile_).lexically_normal();
    return name + " " + file.string();
}

StoredSecret SecretStore::read(const INIFILE& ini, const std::string& name) const {
    // Scrambled bytes are no text: they are read as they are.
    const std::string inFile = ini.ReadBytes(section, name);
    if (!inFile.empty()) {
        return {scramblePassword(inFile), SecretPlace::SettingsFile};
    }
    const KeyringAnswer answer = readFromKeyring(QString::fromStdString(keyringKey(name)));
    if (!answered(answer)) {
        return {std::string(), SecretPlace::SettingsFile};
    }
    return {answer.data.toStdString(), SecretPlace::Keyring};
}

SecretPlace SecretStore::keep(INIFILE& ini, const std::string& name,
                              std::string_view secret) const {
    const QString key = QString::fromStdString(keyringKey(name));
    const KeyringAnswer answer = secret.empty() ? removeFromKeyring(key) : writeToKeyring(key, secret);
    if (answered(answer)) {
        ini.WriteString(section, name, "");
        return SecretPlace::Keyring;
    }
    if (!storableInFile(secret)) {
        throw Exception("Het wachtwoord bevat een stuurteken en kan niet worden opgeslagen");
    }
    ini.WriteString(section, name, scramblePassword(secret));
    return SecretPlace::SettingsFile;
}

void SecretStore::remove(INIFILE& ini, const std::string& name) const {
    removeFromKeyring(QString::fromStdString(keyringKey(name)));
    ini.WriteString(section, name, "");
}

} // namespace briefels
