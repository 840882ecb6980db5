#include "oauth/pkce.h"

#include <array>

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>

namespace briefels {

namespace {

std::string base64Url(const QByteArray& bytes) {
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        .toStdString();
}

} // namespace

std::string pkceChallenge(const std::string& verifier) {
    return base64Url(QCryptographicHash::hash(QByteArray::fromStdString(verifier),
                                              QCryptographicHash::Sha256));
}

Pkce makePkce() {
    std::array<quint32, 8> random{};
    QRandomGenerator::system()->fillRange(random.data(), random.size());
    std::string verifier =
        base64Url(QByteArray(reinterpret_cast<const char*>(random.data()), sizeof random));
    std::string challenge = pkceChallenge(verifier);
    return {std::move(verifier), std::move(challenge)};
}

} // namespace briefels
