#pragma once

#include "mailbox/delivery_report.h"
#include "mailbox/imap_config.h"
#include "mailbox/mailbox_folders.h"
#include "mailbox/mailbox_outcome.h"

#include <chrono>
#include <vector>

#include <QDate>

namespace briefels {

// What one session with the incoming server is to do after a run.
struct MailboxRequest {
    std::vector<SentLot> lots;
    // Take the provider's copies of the lots out of Sent, for good.
    bool cleanSent = false;
    // Look in the inbox and the junk folder for the lots' delivery reports
    // that came since that day (the run's; SEARCH knows days only; without
    // one, the newest of any day), and
    // remove those found when removeBounces is set: they may hold the lot.
    bool findBounces = false;
    bool removeBounces = false;
    QDate since;
    // How long the provider may take to file its copies in Sent.
    std::chrono::seconds filingWait{10};
    // The provider's names of its folders, for a server that marks none.
    FolderNames folderNames;
};

// Runs the whole session as one job, on the worker thread when a blocking
// runner is bound: the connection, TLS and the log-in, CAPABILITY, LIST, the
// work asked for, LOGOUT. Bounded by the configuration's limits. Touches no
// message but the lots' copies and their reports; shows nothing, throws nothing.
MailboxOutcome tidyMailbox(const ImapConfig& config, const MailboxRequest& request) noexcept;

} // namespace briefels
