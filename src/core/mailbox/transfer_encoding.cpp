/*
 * Decodes a body part by its transfer-encoding name, compared in lower case: base64 through Qt,
 * quoted-printable by hand, anything else left as it is.
 */
#include "mailbox/transfer_encoding.h"

#include "mailbox/message_headers.h"

#include <QByteArray>

namespace briefels {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// "=" and two hex digits give one byte, "=" before CRLF or LF is a soft break and is dropped, any
// other "=" is kept as it is.
std::string quotedPrintable(std::string_view bytes) {
    std::string result;
    result.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '=') {
            result += bytes[i];
            continue;
        }
        // Both digits must be there, in either case: "=3D" gives '=', while "=4" at the end keeps
        // its '='.
        if (i + 2 < bytes.size() && hexValue(bytes[i + 1]) >= 0 && hexValue(bytes[i + 2]) >= 0) {
            // Two hex digits make one byte: "=C3=A9" gives the bytes C3 A9.
            result += char(hexValue(bytes[i + 1]) * 16 + hexValue(bytes[i + 2]));
            i += 2;
        } else if (bytes.substr(i + 1).starts_with("\r\n")) {
            i += 2; // a soft line break
        } else if (bytes.substr(i + 1).starts_with("\n")) {
            i += 1;
        } else {
            result += '=';
        }
    }
    return result;
}

} // namespace

std::string decodedPart(std::string_view bytes, std::string_view encoding) {
    const std::string name = lowerAscii(encoding);
    if (name == "base64") {
        const QByteArray decoded = QByteArray::fromBase64(
            QByteArray(bytes.data(), qsizetype(bytes.size())), QByteArray::Base64Encoding);
        return decoded.toStdString();
    }
    if (name == "quoted-printable") {
        return quotedPrintable(bytes);
    }
    // Any other name, such as 7bit, 8bit, binary or an empty one, gives the bytes unchanged.
    return std::string(bytes);
}

} // namespace briefels
