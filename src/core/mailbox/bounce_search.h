#pragma once

#include "mailbox/delivery_report.h"
#include "mailbox/mailbox_outcome.h"
#include "mailbox/trash_removal.h"

#include <optional>
#include <string>
#include <vector>

#include <QDate>

namespace briefels {

// Looks in the folders (the inbox, the junk folder) for delivery reports of
// the lots that came since the day given, and notes each in the outcome
// with what went wrong. Reads no more of a message than it needs: the
// header and its structure first, then only the report's own parts, each
// cut short. With trash, the reports found are removed for good, as the
// copies in Sent are: they may hold the lot.
void findBounces(ImapSession& session, const ImapCapabilities& capabilities,
                 const std::vector<std::string>& folders, const std::optional<std::string>& trash,
                 const std::vector<SentLot>& lots, QDate since, MailboxOutcome& outcome);

} // namespace briefels
