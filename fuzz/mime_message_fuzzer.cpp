// The MIME form of a lot message. Input: fields separated by NUL bytes:
// sender name, sender address, recipient name, recipient address, subject,
// template (lines split at line feeds), the name and the drawn name filled in.
// Checks: the message is refused only for a line break in a name or the
// subject, a control character or an unfoldable length in an address; else
// every line ends in CR LF and has at most 998 characters, the headers are
// exactly the program's own, in order (nothing injected), the subject reads
// back as given and the body decodes from quoted-printable to the lines given.
#include "exception.h"
#include "fuzz_check.h"
#include "mail/mime_message.h"
#include "mailing/lot_message.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QDateTime>

namespace {

using briefels::MailMessage;

constexpr std::size_t maxLine = 998;
// An address this long may not fit a header line; shorter ones always must.
constexpr std::size_t unfoldableAddress = 990;

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string_view::npos;
         start = at + 1) {
        parts.emplace_back(text.substr(start, at - start));
    }
    parts.emplace_back(text.substr(start));
    return parts;
}

bool hasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

bool hasControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

bool mayBeRefused(const MailMessage& message) {
    const auto badAddress = [](const std::string& address) {
        return hasControl(address) || address.size() >= unfoldableAddress;
    };
    return hasLineBreak(message.Subject) || hasLineBreak(message.From.Name) ||
           hasLineBreak(message.Recipients[0].Name) || badAddress(message.From.Address) ||
           badAddress(message.Recipients[0].Address);
}

// Lines without their CR LF; every line must have one.
std::vector<std::string> wireLines(const std::string& wire) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = wire.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(wire.substr(start, end - start));
        FUZZ_CHECK(!hasLineBreak(lines.back()));
        FUZZ_CHECK(lines.back().size() <= maxLine);
    }
    FUZZ_CHECK(start == wire.size());
    return lines;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string quotedPrintableDecoded(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        bool soft = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] != '=') {
                text += line[i];
            } else if (i + 1 == line.size()) {
                soft = true;
            } else {
                FUZZ_CHECK(i + 2 < line.size());
                const int high = hexValue(line[i + 1]);
                const int low = hexValue(line[i + 2]);
                FUZZ_CHECK(high >= 0 && low >= 0);
                text += char(high * 16 + low);
                i += 2;
            }
        }
        if (!soft) {
            text += "\r\n";
        }
    }
    return text;
}

// The unfolded value of a subject header: plain text, or encoded words.
std::string subjectDecoded(const std::string& value) {
    if (value.find("=?") == std::string::npos) {
        return value;
    }
    std::string text;
    for (const std::string& word : split(value, ' ')) {
        FUZZ_CHECK(word.starts_with("=?UTF-8?B?") && word.ends_with("?="));
        const std::string base64 = word.substr(10, word.size() - 12);
        text += QByteArray::fromBase64(QByteArray(base64.data(), qsizetype(base64.size())))
                    .toStdString();
    }
    return text;
}

void check(const MailMessage& message, const std::string& wire) {
    const std::vector<std::string> lines = wireLines(wire);
    const auto blank = std::find(lines.begin(), lines.end(), std::string());
    FUZZ_CHECK(blank != lines.end());

    static const std::array<std::string_view, 9> names = {
        "From",         "To",           "Subject",
        "Date",         "Message-ID",   "X-Mailer",
        "MIME-Version", "Content-Type", "Content-Transfer-Encoding"};
    std::vector<std::string> fields;
    for (auto line = lines.begin(); line != blank; ++line) {
        if (line->starts_with(' ') || line->starts_with('\t')) {
            FUZZ_CHECK(!fields.empty());
            fields.back() += *line;
        } else {
            fields.push_back(*line);
        }
    }
    FUZZ_CHECK(fields.size() == names.size());
    std::string subject;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string prefix = std::string(names[i]) + ": ";
        FUZZ_CHECK(fields[i].starts_with(prefix) || fields[i] == std::string(names[i]) + ":");
        if (names[i] == "Subject") {
            subject = fields[i].substr(std::min(prefix.size(), fields[i].size()));
        }
    }
    FUZZ_CHECK(subjectDecoded(subject) == message.Subject);

    std::string body;
    for (const std::string& line : message.Body) {
        body += line + "\r\n";
    }
    FUZZ_CHECK(quotedPrintableDecoded({blank + 1, lines.end()}) == body);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> fields =
        split(std::string_view(reinterpret_cast<const char*>(data), size), '\0');
    fields.resize(std::max<std::size_t>(fields.size(), 8));

    MailMessage message;
    message.From.Name = fields[0];
    message.From.Address = fields[1];
    briefels::MailAddress& recipient = message.Recipients.Add();
    recipient.Name = fields[2];
    recipient.Address = fields[3];
    message.Subject = fields[4];
    for (std::string line : split(fields[5], '\n')) {
        briefels::vervang(line, briefels::Invulling{fields[6], "", fields[7], "", "", ""});
        message.Body.push_back(line);
    }

    const QDateTime date(QDate(2024, 12, 5), QTime(20, 15, 0), Qt::OffsetFromUTC, 3600);
    std::string wire;
    try {
        wire = briefels::mimeMessage(message, "Zelmora", date, "<1@example.org>");
    } catch (const briefels::Exception&) {
        FUZZ_CHECK(mayBeRefused(message));
        return 0;
    }
    check(message, wire);
    return 0;
}
