#pragma once

#include "mailbox/mailbox_folders.h"
#include "mailbox/message_search.h"

#include <cstdint>
#include <string>
#include <vector>

namespace briefels {

// Whether the server can take single messages out for good: UID EXPUNGE
// (UIDPLUS) removes those marked and no others. A throw before anything is
// touched when it cannot.
void checkCanRemove(const ImapCapabilities& capabilities);

// Removes the messages from the folder selected for good: moved to Trash
// (UID MOVE, else UID COPY, then marked \Deleted and expunged by UID) and
// there marked and expunged too, so that nothing is left to restore. In
// Trash the copies are known by COPYUID, else found again by their ids.
// Gmail needs the step through Trash: expunging in a label such as Sent only
// takes the label off. Afterwards Trash is the folder selected. Returns the
// indexes of wanted whose copy is gone from Trash too.
std::vector<std::size_t> removeThroughTrash(ImapSession& session,
                                            const ImapCapabilities& capabilities,
                                            const std::string& trash,
                                            const std::vector<WantedMessage>& wanted,
                                            const std::vector<FoundMessage>& found);

// SELECT, or a throw when the server refuses it; the answer, with UIDVALIDITY.
ImapResult selectFolder(ImapSession& session, const std::string& folder);

} // namespace briefels
