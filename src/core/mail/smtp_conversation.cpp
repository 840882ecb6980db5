#include "mail/smtp_conversation.h"

#include "exception.h"
#include "mail/smtp_reply.h"

#include <algorithm>
#include <array>

namespace briefels {

namespace {

class Conversation {
public:
    Conversation(SmtpChannel& channel, std::chrono::seconds replyLimit)
        : channel_(channel), replyLimit_(replyLimit) {}

    // A line break inside a command would be a command of its own.
    SmtpReply command(const std::string& line) {
        if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
            throw Exception("Ongeldig adres in het bericht");
        }
        return exchange(line + "\r\n");
    }

    enum class Wait { replyLimit, restOfSession };

    // Writes the bytes and waits for the whole reply to them. The wait starts
    // once the last byte is out: a long message does not eat into it.
    SmtpReply exchange(std::string_view bytes, Wait wait = Wait::replyLimit) {
        using Clock = SmtpChannel::Clock;
        channel_.write(bytes, Clock::now() + replyLimit_);
        const auto until =
            wait == Wait::restOfSession ? Clock::time_point::max() : Clock::now() + replyLimit_;
        std::array<char, 4096> buffer{};
        for (;;) {
            if (std::optional<SmtpReply> reply = reader_.reply()) {
                return *std::move(reply);
            }
            if (pending_.empty()) {
                const std::size_t size = channel_.read(buffer.data(), buffer.size(), until);
                pending_.assign(buffer.data(), size);
            }
            pending_.erase(0, reader_.take(pending_));
        }
    }

private:
    SmtpChannel& channel_;
    std::chrono::seconds replyLimit_;
    SmtpReplyReader reader_;
    std::string pending_; // read, but past the reply just completed
};

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The message as DATA carries it: a line that starts with a dot gets a second
// one, and a line with a dot alone ends it.
std::string dataOf(std::string_view message) {
    std::string data;
    data.reserve(message.size() + message.size() / 64 + 5);
    bool lineStart = true;
    for (const char c : message) {
        if (lineStart && c == '.') {
            data += '.';
        }
        data += c;
        lineStart = c == '\n';
    }
    if (!data.ends_with("\r\n")) {
        data += "\r\n";
    }
    data += ".\r\n";
    return data;
}

[[noreturn]] void refused(const SmtpReply& reply) {
    const std::string text = "De server weigert het bericht";
    throw Exception(reply.text.empty() ? text : text + ": " + reply.text);
}

} // namespace

void sendMailTransaction(SmtpChannel& channel, const SmtpEnvelope& envelope,
                         std::string_view message, const SmtpExtensions& extensions,
                         std::chrono::seconds replyLimit) {
    Conversation conversation(channel, replyLimit);

    std::string mail = "MAIL FROM:<" + envelope.from + ">";
    if (extensions.size) {
        mail += " SIZE=" + std::to_string(message.size());
    }
    const bool utf8 = !isAscii(envelope.from) ||
                      !std::all_of(envelope.recipients.begin(), envelope.recipients.end(),
                                   [](const std::string& to) { return isAscii(to); });
    if (utf8 && extensions.smtpUtf8) {
        mail += " SMTPUTF8";
    }
    const SmtpReply mailReply = conversation.command(mail);
    if (!mailReply.accepted()) {
        refused(mailReply);
    }

    // What the server refused after MAIL it forgets with RSET, so that the
    // next message does not meet the remains of this one.
    const auto refusedAfterMail = [&](const SmtpReply& reply) {
        try {
            conversation.command("RSET");
        } catch (const Exception&) {
            // The refusal is what the user needs to hear of.
        }
        refused(reply);
    };
    for (const std::string& recipient : envelope.recipients) {
        const SmtpReply reply = conversation.command("RCPT TO:<" + recipient + ">");
        if (!reply.accepted()) {
            refusedAfterMail(reply);
        }
    }
    const SmtpReply dataReply = conversation.command("DATA");
    if (dataReply.code != 354) {
        refusedAfterMail(dataReply);
    }
    // Servers that scan a message may take longer than the reply limit to
    // take it; giving up early would report a delivered message as failed.
    const SmtpReply taken =
        conversation.exchange(dataOf(message), Conversation::Wait::restOfSession);
    if (!taken.accepted()) {
        refused(taken);
    }
}

void quitSession(SmtpChannel& channel, std::chrono::seconds replyLimit) {
    Conversation(channel, replyLimit).command("QUIT");
}

} // namespace briefels
