/*
 * Takes found messages out of the selected folder and then out of Trash, both times by UID set.
 * The copies in Trash are named by the move or copy answer's COPYUID when it gives one per
 * message; otherwise findMessages searches Trash again for the wanted entries behind them.
 * deleteForGood acts on whichever folder is selected, so Trash must be selected before the second
 * call. checkCanRemove runs first, so a server without UIDPLUS throws before any command is sent.
 */
#include "mailbox/trash_removal.h"

#include "mailbox/imap_data.h"
#include "mailbox/mailbox_error.h"

#include <algorithm>

namespace briefels {

namespace {

// The STORE must come first, because UID EXPUNGE only takes out messages of the set that already
// carry \Deleted; .SILENT spares the untagged FETCH answers.
void deleteForGood(ImapSession& session, const std::vector<std::uint32_t>& uids) {
    const std::string set = uidSet(uids);
    session.expectOk("UID STORE " + set + " +FLAGS.SILENT (\\Deleted)");
    session.expectOk("UID EXPUNGE " + set);
}

} // namespace

void checkCanRemove(const ImapCapabilities& capabilities) {
    if (!capabilities.uidPlus) {
        throw MailboxError(MailboxFailure::noExpunge);
    }
}

ImapResult selectFolder(ImapSession& session, const std::string& folder) {
    return session.expectOk("SELECT " + folderArgument(folder));
}

std::vector<std::size_t> removeThroughTrash(ImapSession& session,
                                            const ImapCapabilities& capabilities,
                                            const std::string& trash,
                                            const std::vector<WantedMessage>& wanted,
                                            const std::vector<FoundMessage>& found) {
    checkCanRemove(capabilities);
    // With no found messages no command is sent, not even the SELECT of Trash, so the selected
    // folder stays as it was.
    if (found.empty()) {
        return {};
    }
    std::vector<std::uint32_t> uids;
    for (const FoundMessage& message : found) {
        uids.push_back(message.uid);
    }
    const std::string set = uidSet(uids);
    // With COPY the originals are still here, so deleteForGood removes them while the source
    // folder is still selected.
    const ImapResult moved = session.expectOk((capabilities.move ? "UID MOVE " : "UID COPY ") +
                                              set + " " + folderArgument(trash));
    if (!capabilities.move) {
        deleteForGood(session, uids);
    }

    const ImapResult selected = selectFolder(session, trash);
    std::vector<std::uint32_t> inTrash;
    std::vector<std::size_t> removed;
    const std::optional<std::vector<std::uint32_t>> copies =
        copiedUids(moved, uidValidity(selected));
    // The UIDs of the copies are only used when there is one per found message; then every found
    // message counts as removed.
    if (copies && copies->size() == found.size()) {
        inTrash = *copies;
        for (const FoundMessage& message : found) {
            removed.push_back(message.wanted);
        }
    } else {
        // No COPYUID: the copies are found as the originals were.
        std::vector<WantedMessage> moving;
        for (const FoundMessage& message : found) {
            moving.push_back(wanted[message.wanted]);
        }
        for (const FoundMessage& copy : findMessages(session, moving)) {
            inTrash.push_back(copy.uid);
            // findMessages gives wanted as an index into moving, which is in found order, so
            // found[copy.wanted].wanted maps back into wanted. Example: found holds wanted 4 and
            // 7, so a copy with wanted 1 stands for 7.
            removed.push_back(found[copy.wanted].wanted);
        }
    }
    // If no copy was found in Trash, nothing is marked or expunged there.
    if (!inTrash.empty()) {
        deleteForGood(session, inTrash);
    }
    // An entry matched by several copies would come back more than once; after sort and unique,
    // each index appears once, in ascending order.
    std::sort(removed.begin(), removed.end());
    removed.erase(std::unique(removed.begin(), removed.end()), removed.end());
    return removed;
}

} // namespace briefels
