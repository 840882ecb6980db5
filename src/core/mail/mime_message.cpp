#include "mail/mime_message.h"

#include "exception.h"

#include <algorithm>
#include <array>
#include <vector>

#include <QByteArray>
#include <QRandomGenerator>

namespace briefels {

namespace {

constexpr std::string_view crlf = "\r\n";
// Header lines are folded to stay within the recommended 78 characters; no
// line may pass the hard limit of 998.
constexpr std::size_t maxHeaderLine = 78;
constexpr std::size_t maxLine = 998;
// The longest domain name there can be.
constexpr std::size_t maxDomain = 253;
// A longer plain subject goes into encoded words, which fold.
constexpr std::size_t maxPlainSubject = 60;
// Longer plain words and names go into encoded words, so that no header line
// can pass the hard limit of 998 characters.
constexpr std::size_t maxPlainWord = 70;
constexpr std::size_t maxPlainName = 200;
// 39 bytes make 52 base64 characters: an encoded word of 64.
constexpr std::size_t encodedWordBytes = 39;
// Quoted-printable lines hold 76 characters, the soft break's "=" included.
constexpr std::size_t maxBodyLineLength = 75;

bool isLineBreak(char c) {
    return c == '\r' || c == '\n';
}

bool isControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

bool isPrintableAscii(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7F;
}

bool isAtext(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    return std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos;
}

bool isUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

void refuse(std::string_view text, bool (*bad)(char), const std::string& field) {
    if (std::any_of(text.begin(), text.end(), bad)) {
        throw Exception("Ongeldig teken in " + field);
    }
}

void checkFields(const MailMessage& message) {
    if (message.Recipients.Count() == 0) {
        throw Exception("Het bericht heeft geen ontvanger");
    }
    refuse(message.Subject, isLineBreak, "het onderwerp");
    refuse(message.From.Name, isLineBreak, "de naam van de afzender");
    refuse(message.From.Address, isControl, "het adres van de afzender");
    for (const MailAddress& recipient : message.Recipients) {
        refuse(recipient.Name, isLineBreak, "de naam van een ontvanger");
        refuse(recipient.Address, isControl, "het adres van een ontvanger");
    }
}

bool looksEncoded(std::string_view text) {
    return text.find("=?") != std::string_view::npos;
}

bool isPlainAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), isPrintableAscii) && !looksEncoded(text);
}

std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> result;
    std::size_t start = 0;
    for (std::size_t space; (space = text.find(' ', start)) != std::string_view::npos;
         start = space + 1) {
        result.push_back(text.substr(start, space - start));
    }
    result.push_back(text.substr(start));
    return result;
}

// Words separated by one blank each, none of them empty.
bool isSingleSpaced(std::string_view text) {
    const auto all = words(text);
    return std::none_of(all.begin(), all.end(), [](std::string_view w) { return w.empty(); });
}

bool isPlainWord(std::string_view word) {
    return !word.empty() && word.size() <= maxPlainWord &&
           std::all_of(word.begin(), word.end(), isAtext) && !looksEncoded(word);
}

// "=?UTF-8?B?...?=" words of at most 64 characters, never splitting a
// character, separated by blanks.
std::string encodedWords(std::string_view text) {
    std::string result;
    std::size_t start = 0;
    do {
        std::size_t end = std::min(text.size(), start + encodedWordBytes);
        while (end < text.size() && end > start + 1 && isUtf8Continuation(text[end])) {
            --end;
        }
        const QByteArray chunk(text.data() + start, qsizetype(end - start));
        if (!result.empty()) {
            result += ' ';
        }
        result += "=?UTF-8?B?" + chunk.toBase64().toStdString() + "?=";
        start = end;
    } while (start < text.size());
    return result;
}

std::string quoted(std::string_view text) {
    std::string result = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            result += '\\';
        }
        result += c;
    }
    return result + "\"";
}

// A display name as atoms, as one quoted string, or with its other words in
// encoded words. Plain words stay outside them: mail readers disagree on the
// blank between two encoded words, so a run of other words goes into one.
std::string displayName(std::string_view name) {
    if (isPlainAscii(name) && name.size() <= maxPlainName) {
        const auto all = words(name);
        const bool atoms = std::all_of(all.begin(), all.end(), [](std::string_view w) {
            return !w.empty() && std::all_of(w.begin(), w.end(), isAtext);
        });
        return atoms ? std::string(name) : quoted(name);
    }
    if (!isSingleSpaced(name)) {
        return encodedWords(name);
    }
    std::string result;
    std::string run;
    const auto append = [&result](const std::string& part) {
        result += result.empty() ? "" : " ";
        result += part;
    };
    for (const std::string_view word : words(name)) {
        if (isPlainWord(word)) {
            if (!run.empty()) {
                append(encodedWords(run));
                run.clear();
            }
            append(std::string(word));
        } else {
            run += run.empty() ? "" : " ";
            run += word;
        }
    }
    if (!run.empty()) {
        append(encodedWords(run));
    }
    return result;
}

std::string mailbox(const MailAddress& address) {
    const std::string angled = "<" + address.Address + ">";
    return address.Name.empty() ? angled : displayName(address.Name) + " " + angled;
}

std::string unstructured(std::string_view text) {
    if (text.empty() || (isPlainAscii(text) && text.front() != ' ' && text.back() != ' ' &&
                         text.size() <= maxPlainSubject)) {
        return std::string(text);
    }
    return encodedWords(text);
}

// One body line in quoted-printable, with soft breaks where it is too long.
std::string quotedPrintable(std::string_view line) {
    static constexpr std::string_view hex = "0123456789ABCDEF";
    std::string result;
    std::size_t lineLength = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        const auto byte = static_cast<unsigned char>(c);
        const bool last = i + 1 == line.size();
        std::string token;
        if ((byte >= 33 && byte <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last)) {
            token = std::string(1, c);
        } else {
            token = {'=', hex[byte >> 4], hex[byte & 0x0F]};
        }
        if (lineLength + token.size() > maxBodyLineLength) {
            result += "=";
            result += crlf;
            lineLength = 0;
        }
        result += token;
        lineLength += token.size();
    }
    return result;
}

void addLine(std::string& out, const std::string& line) {
    if (line.size() > maxLine) {
        throw Exception("Een adres of naam is te lang voor een e-mailbericht");
    }
    out += line;
    out += crlf;
}

// "Name: value", folded before a blank wherever the line would grow past the
// recommended length. What cannot be folded to fit (an address of thousands
// of characters) refuses the message.
void addHeader(std::string& out, std::string_view name, std::string_view value) {
    std::string line = std::string(name) + ":";
    for (const std::string_view word : words(value)) {
        if (line.size() + 1 + word.size() > maxHeaderLine && !word.empty()) {
            addLine(out, line);
            line.clear();
        }
        line += ' ';
        line += word;
    }
    addLine(out, line);
}

std::string plainDomain(std::string_view address) {
    const std::size_t at = address.rfind('@');
    if (at == std::string_view::npos || at + 1 == address.size()) {
        return {};
    }
    const std::string_view domain = address.substr(at + 1);
    if (domain.size() > maxDomain) {
        return {};
    }
    for (const char c : domain) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!allowed) {
            return {};
        }
    }
    return std::string(domain);
}

} // namespace

std::string mimeMessage(const MailMessage& message, std::string_view mailAgent,
                        const QDateTime& date, std::string_view messageId) {
    checkFields(message);
    refuse(mailAgent, isControl, "de naam van het programma");

    std::string to;
    for (const MailAddress& recipient : message.Recipients) {
        if (!to.empty()) {
            to += ", ";
        }
        to += mailbox(recipient);
    }

    std::string out;
    addHeader(out, "From", mailbox(message.From));
    addHeader(out, "To", to);
    addHeader(out, "Subject", unstructured(message.Subject));
    addHeader(out, "Date", date.toString(Qt::RFC2822Date).toStdString());
    addHeader(out, "Message-ID", messageId);
    if (!mailAgent.empty()) {
        addHeader(out, "X-Mailer", mailAgent);
    }
    addHeader(out, "MIME-Version", "1.0");
    addHeader(out, "Content-Type", "text/plain; charset=UTF-8");
    addHeader(out, "Content-Transfer-Encoding", "quoted-printable");
    out += crlf;
    for (const std::string& line : message.Body) {
        out += quotedPrintable(line);
        out += crlf;
    }
    return out;
}

std::string newMessageId(std::string_view senderAddress) {
    std::array<quint32, 4> random{};
    QRandomGenerator::system()->fillRange(random.data(), random.size());
    const QByteArray bytes(reinterpret_cast<const char*>(random.data()),
                           qsizetype(random.size() * sizeof(quint32)));
    std::string domain = plainDomain(senderAddress);
    if (domain.empty()) {
        domain = "localhost";
    }
    return "<" + bytes.toHex().toStdString() + "@" + domain + ">";
}

} // namespace briefels
