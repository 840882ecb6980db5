/*
 * Looks through each folder for delivery reports and bounces, matches them to the sent lots and,
 * when a trash folder is given, moves matched ones away. Per folder, one UID SEARCH finds
 * candidates, one FETCH of headers and structure keeps only reports and mail-system messages with
 * parts worth reading, then one FETCH per candidate reads those parts, each capped in size. Every
 * match adds a bounce to the outcome, marked removed only once removeThroughTrash reports it gone.
 */
#include "mailbox/bounce_search.h"

#include "mailbox/imap_data.h"
#include "mailbox/transfer_encoding.h"

#include <algorithm>
#include <array>

namespace briefels {

namespace {

// The newest candidates looked at in one folder: a mailbox full of another
// program's reports costs no more.
constexpr std::size_t candidateLimit = 200;
// Parts read of each candidate, and how much of each.
constexpr std::size_t partLimit = 4;
// Kept as text since it goes straight into the partial fetch "<0.65536>".
constexpr std::string_view partBytes = "65536";

// "18-Dec-2026", as SEARCH SINCE takes a date, whatever the locale.
std::string imapDate(QDate date) {
    // IMAP dates take English month names, so a fixed table is used rather than locale formatting;
    // month() runs 1 to 12, hence the index minus one.
    static constexpr std::array<const char*, 12> months = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return std::to_string(date.day()) + "-" + months[std::size_t(date.month() - 1)] + "-" +
           std::to_string(date.year());
}

bool isReportPart(const BodyPart& part) {
    return part.type == "message/delivery-status" || part.type == "message/global-delivery-status";
}

bool isReturnedPart(const BodyPart& part) {
    return part.type == "message/rfc822" || part.type == "text/rfc822-headers" ||
           part.type == "message/global" || part.type == "message/global-headers";
}

// The parts worth reading: of a report its status and the returned
// headers; of a bounce in words its text and whatever it returns.
std::vector<BodyPart> partsToRead(const std::vector<BodyPart>& parts, bool report) {
    std::vector<BodyPart> chosen;
    for (const BodyPart& part : parts) {
        const bool wanted = report ? isReportPart(part) || isReturnedPart(part)
                                   : part.type.starts_with("text/") || isReturnedPart(part);
        // At most partLimit parts, the first ones in body order.
        if (wanted && chosen.size() < partLimit) {
            chosen.push_back(part);
        }
    }
    return chosen;
}

struct Candidate {
    std::uint32_t uid = 0;
    std::string messageId;
    std::vector<std::string> headerIds; // In-Reply-To, References
    bool report = false;
    std::vector<BodyPart> parts;
};

DeliveryReport reportOf(const Candidate& candidate, const FetchedMessage& fetched) {
    DeliveryReport report;
    std::string words;
    for (const BodyPart& part : candidate.parts) {
        const std::string bytes =
            decodedPart(fetched.text("BODY[" + part.section + "]"), part.encoding);
        // The status part's envelope id and recipients replace those of any earlier one, while the
        // Message-IDs of every returned part are gathered.
        if (candidate.report && isReportPart(part)) {
            const DeliveryReport status = readDeliveryStatus(bytes);
            report.envelopeId = status.envelopeId;
            report.recipients = status.recipients;
        } else if (isReturnedPart(part)) {
            const std::vector<std::string> ids =
                messageIdsIn(headerValue(headerFields(bytes), "Message-ID").value_or(""));
            report.messageIds.insert(report.messageIds.end(), ids.begin(), ids.end());
        } else {
            words += bytes + "\n";
        }
    }
    // A bounce in words is read from all its text parts together, then given the Message-IDs found
    // in its returned parts.
    if (!candidate.report) {
        DeliveryReport plain = readPlainBounce(words);
        plain.messageIds.insert(plain.messageIds.end(), report.messageIds.begin(),
                                report.messageIds.end());
        return plain;
    }
    return report;
}

void searchFolder(ImapSession& session, const ImapCapabilities& capabilities,
                  const std::string& folder, const std::optional<std::string>& trash,
                  const std::vector<SentLot>& lots, QDate since, MailboxOutcome& outcome) {
    selectFolder(session, folder);
    // Without a day, the newest candidates of any day.
    const std::string from = since.isValid() ? "SINCE " + imapDate(since) + " " : std::string();
    // The search also matches ordinary messages, by sender or by a Content-Type holding "report";
    // the header check below drops those.
    std::vector<std::uint32_t> uids = searchResult(session.expectOk(
        "UID SEARCH " + from +
        R"(OR OR FROM "mailer-daemon" FROM "postmaster" HEADER Content-Type "report")"));
    // Sorting and keeping the last candidateLimit keeps the highest UIDs, the newest: of 250
    // found, the first 50 are dropped.
    std::sort(uids.begin(), uids.end());
    if (uids.size() > candidateLimit) {
        uids.erase(uids.begin(), uids.end() - std::ptrdiff_t(candidateLimit));
    }
    if (uids.empty()) {
        return;
    }
    std::vector<Candidate> candidates;
    const ImapResult headers = session.expectOk(
        "UID FETCH " + uidSet(uids) +
        " (UID BODYSTRUCTURE BODY.PEEK[HEADER.FIELDS (FROM CONTENT-TYPE MESSAGE-ID "
        "IN-REPLY-TO REFERENCES)]<0.16384>)");
    for (const FetchedMessage& message : fetchedMessages(headers)) {
        const std::vector<HeaderField> header = headerFields(message.headerFieldsText());
        const ImapValue* structure = message.item("BODYSTRUCTURE");
        if (structure == nullptr) {
            continue;
        }
        Candidate candidate;
        candidate.uid = message.uid;
        // A report needs both its header and its structure to say so; anything else is kept only
        // as a bounce in words from the mail system.
        candidate.report = isDeliveryReport(header) && bodyType(*structure) == "multipart/report";
        if (!candidate.report && !isFromMailSystem(header)) {
            continue; // an ordinary message that the search matched by its words
        }
        const std::vector<std::string> own =
            messageIdsIn(headerValue(header, "Message-ID").value_or(""));
        // Only a single Message-ID is kept; without one the bounce is still reported but never
        // removed.
        candidate.messageId = own.size() == 1 ? own.front() : std::string();
        candidate.headerIds = messageIdsIn(headerValue(header, "In-Reply-To").value_or("") + " " +
                                           headerValue(header, "References").value_or(""));
        candidate.parts = partsToRead(bodyParts(*structure), candidate.report);
        if (!candidate.parts.empty()) {
            candidates.push_back(std::move(candidate));
        }
    }

    std::vector<WantedMessage> matched;
    std::vector<FoundMessage> toRemove;
    std::vector<std::size_t> bounceOf; // the outcome's bounce for each one matched
    for (const Candidate& candidate : candidates) {
        std::string items = "UID";
        for (const BodyPart& part : candidate.parts) {
            items += " BODY.PEEK[" + part.section + "]<0." + std::string(partBytes) + ">";
        }
        const ImapResult body =
            session.expectOk("UID FETCH " + std::to_string(candidate.uid) + " (" + items + ")");
        const std::vector<FetchedMessage> fetched = fetchedMessages(body);
        const auto it = std::find_if(fetched.begin(), fetched.end(), [&](const FetchedMessage& m) {
            return m.uid == candidate.uid;
        });
        if (it == fetched.end()) {
            continue;
        }
        const std::optional<ReportMatch> match =
            matchReport(reportOf(candidate, *it), candidate.headerIds, lots);
        if (!match) {
            continue;
        }
        outcome.bounces.push_back({match->lot, match->problem, false});
        if (!candidate.messageId.empty()) {
            // toRemove pairs the UID with its index in matched, and bounceOf maps that same index
            // to the bounce, so each index removeThroughTrash gives back marks the right bounce.
            toRemove.push_back({candidate.uid, matched.size()});
            matched.push_back({candidate.messageId, {}});
            bounceOf.push_back(outcome.bounces.size() - 1);
        }
    }
    // Without a trash folder nothing is removed and every bounce keeps removed false.
    if (trash && !toRemove.empty()) {
        for (const std::size_t gone :
             removeThroughTrash(session, capabilities, *trash, matched, toRemove)) {
            outcome.bounces[bounceOf[gone]].removed = true;
        }
    }
}

} // namespace

void findBounces(ImapSession& session, const ImapCapabilities& capabilities,
                 const std::vector<std::string>& folders, const std::optional<std::string>& trash,
                 const std::vector<SentLot>& lots, QDate since, MailboxOutcome& outcome) {
    // Folders are searched in order, all adding to the same outcome.
    for (const std::string& folder : folders) {
        searchFolder(session, capabilities, folder, trash, lots, since, outcome);
    }
}

} // namespace briefels
