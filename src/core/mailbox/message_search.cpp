/*
 * Finds wanted messages in the folder selected in two rounds: UID SEARCH with batches of OR-ed
 * HEADER criteria gathers candidate UIDs, then one UID FETCH reads their Message-ID and To fields
 * to confirm each. A FoundMessage's wanted field is a position in the vector passed in.
 */
#include "mailbox/message_search.h"

#include "mailbox/imap_data.h"
#include "mailbox/mailbox_error.h"
#include "mailbox/message_headers.h"

#include <algorithm>

namespace briefels {

namespace {

// Ids searched for in one command: "OR OR HEADER … HEADER … HEADER …".
constexpr std::size_t searchBatch = 20;

} // namespace

std::vector<FoundMessage> findMessages(ImapSession& session,
                                       const std::vector<WantedMessage>& wanted) {
    std::vector<std::uint32_t> hits;
    for (std::size_t start = 0; start < wanted.size(); start += searchBatch) {
        const std::size_t end = std::min(wanted.size(), start + searchBatch);
        std::string criteria;
        for (std::size_t i = start; i < end; ++i) {
            const std::optional<std::string> id = imapQuoted(wanted[i].messageId);
            // An id that cannot be sent as a quoted string ends the session as a setup failure
            // before this batch's search is sent.
            if (!id) {
                throw MailboxError(MailboxFailure::setup);
            }
            if (i + 1 < end) {
                // Each id but the batch's last adds an "OR " in front, nesting the binary ORs:
                // three ids give "OR OR HEADER Message-ID a HEADER Message-ID b HEADER Message-ID
                // c".
                criteria = "OR " + criteria;
            }
            criteria += (i == start ? "" : " ") + std::string("HEADER Message-ID ") + *id;
        }
        for (const std::uint32_t uid : searchResult(session.expectOk("UID SEARCH " + criteria))) {
            // UIDs are kept once across batches, since one message can match criteria in several.
            if (std::find(hits.begin(), hits.end(), uid) == hits.end()) {
                hits.push_back(uid);
            }
        }
    }
    std::vector<FoundMessage> found;
    // With nothing wanted or no hits, no FETCH is sent.
    if (hits.empty()) {
        return found;
    }
    // BODY.PEEK leaves the \Seen flag of the messages as it was.
    const ImapResult fetched = session.expectOk("UID FETCH " + uidSet(hits) +
                                                " (UID BODY.PEEK[HEADER.FIELDS (MESSAGE-ID TO)])");
    for (const FetchedMessage& message : fetchedMessages(fetched)) {
        if (std::find(hits.begin(), hits.end(), message.uid) == hits.end()) {
            continue; // a message no search found: not ours to judge
        }
        const std::vector<HeaderField> header = headerFields(message.headerFieldsText());
        const std::vector<std::string> ids =
            messageIdsIn(headerValue(header, "Message-ID").value_or(""));
        const std::vector<std::string> to = addressesIn(headerValue(header, "To").value_or(""));
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            // The field must hold exactly one id, equal byte for byte to the one wanted.
            const bool sameId = ids.size() == 1 && ids.front() == wanted[i].messageId;
            const bool sameRecipient =
                wanted[i].recipient.empty() ||
                std::any_of(to.begin(), to.end(), [&](const std::string& address) {
                    return sameAddress(address, wanted[i].recipient);
                });
            if (sameId && sameRecipient) {
                found.push_back({message.uid, i});
                // A message counts only for the first wanted entry it matches; a second entry with
                // the same id needs another message.
                break;
            }
        }
    }
    return found;
}

} // namespace briefels
