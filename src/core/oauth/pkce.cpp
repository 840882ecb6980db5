/*
 * Makes a fresh PKCE pair for each call: a verifier from 32 system-random bytes, and a challenge
 * hashed from the verifier's text, not from those bytes.
 */
#include "oauth/pkce.h"

#include "oauth/random_text.h"

#include <QByteArray>
#include <QCryptographicHash>

namespace briefels {

std::string pkceChallenge(const std::string& verifier) {
    return base64Url(
        QCryptographicHash::hash(QByteArray::fromStdString(verifier), QCryptographicHash::Sha256)
            .toStdString());
}

Pkce makePkce() {
    std::string verifier = randomBase64Url(32);
    std::string challenge = pkceChallenge(verifier);
    return {std::move(verifier), std::move(challenge)};
}

} // namespace briefels
