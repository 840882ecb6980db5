/*
 * Runs one mailbox session in a fixed order: connect and log in, read capabilities, find folders,
 * check that any removal asked for is possible, clean Sent, look for bounces, log out. A
 * MailboxError from any step skips the rest and is copied into the outcome, which keeps what the
 * earlier steps already recorded. Any other exception is reported as a setup failure.
 */
#include "mailbox/mailbox_tidy.h"

#include "mail/blocking_call.h"
#include "mailbox/bounce_search.h"
#include "mailbox/imap_connection.h"
#include "mailbox/mailbox_error.h"
#include "mailbox/sent_cleanup.h"

namespace briefels {

namespace {

void runSession(const ImapConfig& config, const MailboxRequest& request, MailboxOutcome& outcome) {
    // One deadline for the whole session is fixed before connecting and given to the connection;
    // each reply also has its own limit through the session.
    const auto deadline = std::chrono::steady_clock::now() + config.limits.session;
    ImapConnection connection(config, deadline);
    // Set only once the constructor has returned, so a failure while connecting or logging in
    // leaves connected false.
    outcome.connected = true;
    ImapSession session(connection, config.limits.reply);
    const ImapCapabilities capabilities = readCapabilities(session.expectOk("CAPABILITY"));
    const MailboxFolders folders = findFolders(session, capabilities, request.folderNames);
    // Removal goes through Trash both for cleaning Sent and for removing reports; only looking for
    // reports needs neither Trash nor removal support.
    const bool removes = request.cleanSent || (request.findBounces && request.removeBounces);
    if (request.cleanSent && !folders.sent) {
        throw MailboxError(MailboxFailure::noSentFolder);
    }
    // All checks come before any folder is touched, so a missing folder or capability fails the
    // session before a message is moved.
    if (removes && !folders.trash) {
        throw MailboxError(MailboxFailure::noTrashFolder);
    }
    if (removes) {
        checkCanRemove(capabilities);
    }
    if (request.cleanSent) {
        cleanSentFolder(session, capabilities, *folders.sent, *folders.trash, request.lots,
                        request.filingWait, outcome);
    }
    if (request.findBounces) {
        // INBOX is always searched; the junk folder only when one was found, since its absence
        // raises no failure.
        std::vector<std::string> searched = {"INBOX"};
        if (folders.junk) {
            searched.push_back(*folders.junk);
        }
        // Passing no trash folder makes findBounces leave the reports where they are.
        findBounces(session, capabilities, searched,
                    request.removeBounces ? folders.trash : std::nullopt, request.lots,
                    request.since, outcome);
    }
    // Reached only when no earlier step threw.
    session.logout();
}

} // namespace

MailboxOutcome tidyMailbox(const ImapConfig& config, const MailboxRequest& request) noexcept {
    MailboxOutcome outcome;
    try {
        runBlocking([&] {
            // This catch keeps MailboxError inside the job, so only other exceptions reach the
            // catch-all below.
            try {
                runSession(config, request, outcome);
            } catch (const MailboxError& error) {
                outcome.failure = error.failure();
                outcome.reply = error.reply();
            }
        });
    } catch (...) {
        // Any other exception, even after part of the work, marks the outcome as a setup failure
        // while keeping the lists already filled.
        outcome.failure = MailboxFailure::setup;
    }
    return outcome;
}

} // namespace briefels
