#pragma once

#include "mailbox/imap_connection.h"
#include "mailbox/imap_reader.h"
#include "mailbox/imap_response.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace briefels {

// The answer to one command: its completion, and the untagged data that
// came before it.
struct ImapResult {
    ImapResponse completion;
    std::vector<ImapResponse> data;

    bool ok() const { return completion.status == "OK"; }
};

// The commands of one logged-in session, one at a time: each gets a tag of
// its own and is answered when the completion with that tag has come.
class ImapSession final {
public:
    // Of the untagged data of one command, no more than this is kept: a
    // server that floods the client ends the session.
    static constexpr std::size_t keptDataLimit = 16 * 1024 * 1024;

    ImapSession(ImapChannel& channel, std::chrono::seconds replyLimit);

    // Sends the command, which must hold no line end, and reads its answer,
    // waiting at most the reply limit for each part. An untagged response
    // that is cut or against the grammar is dropped: it concerns one message
    // at most, which then counts as unreadable. Throws MailboxError when the
    // server says BYE, when a completion cannot be read or carries another
    // tag, and when the server falls silent or goes away.
    ImapResult command(std::string_view line);
    // The same for a command that must succeed: a NO or BAD throws, with
    // the server's words.
    ImapResult expectOk(std::string_view line);

    // Says LOGOUT and waits for its answer; a session that ends badly here
    // changes nothing, so nothing is thrown.
    void logout() noexcept;

private:
    ImapResponse next(std::chrono::steady_clock::time_point& until);

    ImapChannel& channel_;
    std::chrono::seconds replyLimit_;
    ImapReader reader_;
    std::string pending_; // read, but past the response just completed
    unsigned tags_ = 0;
    bool loggingOut_ = false;
};

} // namespace briefels
