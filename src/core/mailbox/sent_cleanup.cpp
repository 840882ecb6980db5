/*
 * Finds the lots' copies in Sent, searching again each second for those still missing until all
 * are found or the wait is over, notes the lots never seen, and passes the hits to
 * removeThroughTrash. Each search covers only the missing lots, and missingLots maps its positions
 * back to lot indexes.
 */
#include "mailbox/sent_cleanup.h"

#include <algorithm>
#include <thread>

namespace briefels {

void cleanSentFolder(ImapSession& session, const ImapCapabilities& capabilities,
                     const std::string& sent, const std::string& trash,
                     const std::vector<SentLot>& lots, std::chrono::seconds filingWait,
                     MailboxOutcome& outcome) {
    std::vector<WantedMessage> wanted;
    for (const SentLot& lot : lots) {
        wanted.push_back({lot.messageId, lot.recipient});
    }
    // found[i] marks lot i; wanted is built in lot order, so its indexes match those of lots.
    std::vector<bool> found(lots.size(), false);
    std::vector<FoundMessage> hits;
    selectFolder(session, sent);
    // The wait is counted from after the SELECT.
    const auto waitEnds = std::chrono::steady_clock::now() + filingWait;
    for (;;) {
        std::vector<WantedMessage> missing;
        std::vector<std::size_t> missingLots;
        for (std::size_t i = 0; i < lots.size(); ++i) {
            if (!found[i]) {
                missing.push_back(wanted[i]);
                missingLots.push_back(i);
            }
        }
        for (const FoundMessage& hit : findMessages(session, missing)) {
            // hit.wanted is a position in missing, not in lots.
            const std::size_t lot = missingLots[hit.wanted];
            found[lot] = true;
            hits.push_back({hit.uid, lot});
        }
        // The loop stops before a sleep that would pass the end: with filingWait 0 one search is
        // made, with 10 about ten more.
        if (std::all_of(found.begin(), found.end(), [](bool f) { return f; }) ||
            std::chrono::steady_clock::now() + std::chrono::seconds(1) > waitEnds) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        // NOOP lets the server tell of the copies filed meanwhile.
        session.command("NOOP");
    }
    // Lots never found are noted before removal starts, so a failure there still leaves them in
    // the outcome.
    for (std::size_t i = 0; i < lots.size(); ++i) {
        if (!found[i]) {
            outcome.notInSent.push_back(i);
        }
    }
    // removedFromSent is filled only once removeThroughTrash returns.
    outcome.removedFromSent = removeThroughTrash(session, capabilities, trash, wanted, hits);
}

} // namespace briefels
