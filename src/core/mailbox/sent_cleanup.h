#pragma once

#include "mailbox/delivery_report.h"
#include "mailbox/mailbox_outcome.h"
#include "mailbox/trash_removal.h"

#include <chrono>
#include <vector>

namespace briefels {

// Takes the provider's copies of the lots out of Sent, for good: each copy
// found by its Message-ID and checked by it and by the lot's recipient,
// nothing else touched. A provider files its copies a moment after it took
// the messages: copies still missing are looked for again, once a second,
// for at most filingWait. Notes in the outcome what is gone and what was
// never there, as it goes, so that a failure half-way says what is left.
void cleanSentFolder(ImapSession& session, const ImapCapabilities& capabilities,
                     const std::string& sent, const std::string& trash,
                     const std::vector<SentLot>& lots, std::chrono::seconds filingWait,
                     MailboxOutcome& outcome);

} // namespace briefels
