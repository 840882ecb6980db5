#pragma once

#include "mail/mail_message.h"

#include <string>
#include <string_view>

#include <QDateTime>

namespace briefels {

// The message in its form on the wire: RFC 5322 headers with RFC 2047 encoded
// words where names or subject are not plain ASCII, a UTF-8 text body in
// quoted-printable, every line ending in CR LF. Throws Exception when the
// message has no recipient, when a line break in a name or the subject, or
// a control character in an address, could add a header or an SMTP command,
// or when an address is too long for a header line of 998 characters.
std::string mimeMessage(const MailMessage& message, std::string_view mailAgent,
                        const QDateTime& date, std::string_view messageId);

// A fresh, globally unique "<...@domain>" for the Message-ID header, in the
// sender's domain when it has a plain one.
std::string newMessageId(std::string_view senderAddress);

} // namespace briefels
