/*
 * Produces unpadded base64url text, either from given bytes or from the system's random generator.
 */
#include "oauth/random_text.h"

#include <vector>

#include <QByteArray>
#include <QRandomGenerator>

namespace briefels {

std::string base64Url(std::string_view bytes) {
    return QByteArray(bytes.data(), qsizetype(bytes.size()))
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        .toStdString();
}

std::string randomBase64Url(std::size_t bytes) {
    // The operating system's own generator, never a seeded one.
    std::vector<quint32> words((bytes + 3) / 4);
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    return base64Url(std::string_view(reinterpret_cast<const char*>(words.data()), bytes));
}

} // namespace briefels
