#pragma once

#include "mailbox/imap_session.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace briefels {

// A message looked for in the folder selected: its Message-ID and, where
// known, an address its To field must name.
struct WantedMessage {
    std::string messageId; // "<…@…>"
    std::string recipient; // empty: any
};

// One that was found: its UID and which of the wanted it is.
struct FoundMessage {
    std::uint32_t uid = 0;
    std::size_t wanted = 0;
};

// Searches the folder selected for the messages (UID SEARCH HEADER
// Message-ID, a few at a time) and keeps only the hits whose own Message-ID
// is the one looked for and whose To names the recipient: the server's
// search matches any header that holds the text. Never touches a message.
std::vector<FoundMessage> findMessages(ImapSession& session,
                                       const std::vector<WantedMessage>& wanted);

} // namespace briefels
