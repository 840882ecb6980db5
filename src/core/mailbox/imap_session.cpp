#include "mailbox/imap_session.h"

#include "mailbox/mailbox_error.h"

#include <array>

namespace briefels {

ImapSession::ImapSession(ImapChannel& channel, std::chrono::seconds replyLimit)
    : channel_(channel), replyLimit_(replyLimit) {}

ImapResult ImapSession::command(std::string_view line) {
    if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
        throw MailboxError(MailboxFailure::setup);
    }
    const std::string tag = "b" + std::to_string(++tags_);
    channel_.write(tag + " " + std::string(line) + "\r\n",
                   std::chrono::steady_clock::now() + replyLimit_);
    auto until = std::chrono::steady_clock::now() + replyLimit_;
    ImapResult result;
    std::size_t kept = 0;
    for (;;) {
        ImapResponse response = next(until);
        if (response.tag == tag) {
            result.completion = std::move(response);
            return result;
        }
        if (!response.untagged()) {
            // A continuation no command asked for, or another command's answer.
            throw MailboxError(MailboxFailure::unclearReply, response.text);
        }
        if (response.status == "BYE" && !loggingOut_) {
            throw MailboxError(MailboxFailure::connectionLost, response.text);
        }
        for (const ImapValue& value : response.values) {
            kept += value.text.size() + value.items.size() * 16 + 16;
        }
        if (kept > keptDataLimit) {
            throw MailboxError(MailboxFailure::unclearReply);
        }
        result.data.push_back(std::move(response));
    }
}

ImapResult ImapSession::expectOk(std::string_view line) {
    ImapResult result = command(line);
    if (!result.ok()) {
        throw MailboxError(MailboxFailure::serverRefused, result.completion.text);
    }
    return result;
}

void ImapSession::logout() noexcept {
    try {
        loggingOut_ = true;
        command("LOGOUT");
    } catch (...) {
        // The work is done or has failed already; a silent goodbye changes nothing.
    }
}

// The next response that can be read; the wait starts again with each part
// that arrives, and the session's deadline bounds it all.
ImapResponse ImapSession::next(std::chrono::steady_clock::time_point& until) {
    std::array<char, 16384> buffer{};
    for (;;) {
        if (std::optional<ImapRawResponse> raw = reader_.response()) {
            if (std::optional<ImapResponse> response = parseImapResponse(*raw)) {
                return *std::move(response);
            }
            // Dropped, unless it was a completion: then nothing is known of the command.
            if (!raw->bytes.starts_with("* ")) {
                throw MailboxError(MailboxFailure::unclearReply);
            }
            continue;
        }
        if (reader_.broken()) {
            throw MailboxError(MailboxFailure::unclearReply);
        }
        if (pending_.empty()) {
            const std::size_t size = channel_.read(buffer.data(), buffer.size(), until);
            pending_.assign(buffer.data(), size);
            until = std::chrono::steady_clock::now() + replyLimit_;
        }
        pending_.erase(0, reader_.take(pending_));
    }
}

} // namespace briefels
