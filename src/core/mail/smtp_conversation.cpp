#include "mail/smtp_conversation.h"

#include "mail/smtp_error.h"
#include "mail/smtp_reply.h"

#include <algorithm>
#include <array>

namespace briefels {

namespace {

// A long message goes out in pieces, with a look for early bytes before each.
constexpr std::size_t writePiece = 16 * 1024;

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

// A reply without one clear code is no answer at all.
[[noreturn]] void refused(SmtpFailure failure, const SmtpReply& reply,
                          bool mayHaveBeenTaken = false) {
    if (reply.code == 0) {
        throw SmtpError(SmtpFailure::unclearReply, 0, reply.text, mayHaveBeenTaken);
    }
    throw SmtpError(failure, reply.code, reply.text);
}

} // namespace

// A line break inside a command would be a command of its own.
SmtpReply SmtpConversation::command(const std::string& line) {
    if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
        throw SmtpError(SmtpFailure::invalidMessage);
    }
    return exchange(line + "\r\n");
}

// Writes the bytes and waits for the whole reply to them. The wait starts
// once the last byte is out: a long message does not eat into it. Until
// then nothing may arrive: no reply is owed yet.
SmtpReply SmtpConversation::exchange(std::string_view bytes, Wait wait) {
    using Clock = SmtpChannel::Clock;
    const auto writeUntil = Clock::now() + replyLimit_;
    do {
        refuseEarlyBytes();
        const std::string_view piece = bytes.substr(0, writePiece);
        channel_.write(piece, writeUntil);
        bytes.remove_prefix(piece.size());
    } while (!bytes.empty());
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

// Nothing may arrive that no command asked for: such bytes would be taken
// for the answer to the next one.
void SmtpConversation::refuseEarlyBytes() {
    std::array<char, 512> buffer{};
    if (pending_.empty()) {
        pending_.assign(buffer.data(), channel_.readArrived(buffer.data(), buffer.size()));
    }
    if (!pending_.empty()) {
        throw SmtpError(SmtpFailure::unclearReply, 0,
                        keptReplyLine(pending_.substr(0, pending_.find('\n'))), dataAccepted_);
    }
}

SmtpOutcome SmtpConversation::sendMessage(const SmtpEnvelope& envelope, std::string_view message,
                                          const SmtpExtensions& extensions) {
    std::string mail = "MAIL FROM:<" + envelope.from + ">";
    if (extensions.size) {
        mail += " SIZE=" + std::to_string(message.size());
    }
    const bool utf8 = !isAscii(envelope.from) ||
                      !std::all_of(envelope.recipients.begin(), envelope.recipients.end(),
                                   [](const std::string& to) { return isAscii(to); });
    if (utf8 && !extensions.smtpUtf8) {
        throw SmtpError(SmtpFailure::noSmtpUtf8);
    }
    if (utf8) {
        mail += " SMTPUTF8";
    }
    const SmtpReply mailReply = command(mail);
    if (!mailReply.accepted()) {
        refused(SmtpFailure::senderRefused, mailReply);
    }

    for (const std::string& recipient : envelope.recipients) {
        const SmtpReply reply = command("RCPT TO:<" + recipient + ">");
        if (!reply.accepted()) {
            refused(SmtpFailure::recipientRefused, reply);
        }
    }
    const SmtpReply dataReply = command("DATA");
    if (dataReply.code != 354) {
        refused(SmtpFailure::messageRefused, dataReply);
    }
    // Once DATA has its 354, a server that misbehaves may keep the message
    // whatever the client does next.
    dataAccepted_ = true;
    // Servers that scan a message may take longer than the reply limit to
    // take it; giving up early would report a delivered message as failed.
    SmtpReply taken;
    try {
        taken = exchange(dataOf(message), Wait::restOfSession);
    } catch (const SmtpError& error) {
        const SmtpOutcome& outcome = error.outcome();
        throw SmtpError(outcome.failure, outcome.replyCode, outcome.reply, true);
    }
    if (taken.code == 0) {
        refused(SmtpFailure::messageRefused, taken, true);
    }
    // A second answer that came with the first makes it worth nothing.
    refuseEarlyBytes();
    SmtpOutcome answer;
    if (!taken.accepted()) {
        answer.failure = SmtpFailure::messageRefused;
        answer.replyCode = taken.code;
        answer.reply = taken.text;
    }
    return answer;
}

// A reply that comes after the message's answer, in place of the goodbye's
// or with it, says that the replies were out of step: the message's answer
// may have been another one.
void SmtpConversation::quit() {
    const SmtpReply goodbye = command("QUIT");
    if (goodbye.code != 221) {
        throw SmtpError(SmtpFailure::unclearReply, 0, goodbye.text, dataAccepted_);
    }
    refuseEarlyBytes();
}

} // namespace briefels
