/*
 * Turns the text of delivery reports into DeliveryReport values and ties a report to one of the
 * lots sent. A standard report's delivery-status part is cut into blocks at its blank lines: the
 * first block gives the envelope id, and each later one gives a recipient. A bounce in words gives
 * the Message-IDs it quotes and lists every other address it names as failed. matchReport then
 * joins the report's ids with those of the bounce's own header and picks the first lot they name,
 * or, when there is no id at all, the lot whose recipient failed.
 */
#include "mailbox/delivery_report.h"

#include "mailbox/bounce_reason.h"

#include <algorithm>

namespace briefels {

namespace {

// The blocks of a delivery-status part, split at its empty lines.
std::vector<std::string_view> blocksOf(std::string_view part) {
    // Each block runs from the line after the previous blank line through its own closing blank
    // line, which it keeps. For example, "A: 1\n\nB: 2" gives "A: 1\n\n" and "B: 2". A run of
    // blank lines gives whitespace-only blocks such as "\n", and these are dropped.
    std::vector<std::string_view> blocks;
    std::size_t start = 0;
    std::size_t at = 0;
    // The bound includes part.size() so that a last line without a closing newline still ends a
    // block; end is then part.size(), and the loop stops when at reaches size + 1.
    while (at <= part.size()) {
        const std::size_t end = std::min(part.find('\n', at), part.size());
        std::string_view line = part.substr(at, end - at);
        // A blank line written as "\r\n" counts as empty as well.
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (line.empty() || end == part.size()) {
            const std::string_view block =
                part.substr(start, std::min(end + 1, part.size()) - start);
            if (block.find_first_not_of(" \t\r\n") != std::string_view::npos) {
                blocks.push_back(block);
            }
            start = end + 1;
        }
        at = end + 1;
    }
    return blocks;
}

// "jan@example.org" of "rfc822; jan@example.org"; the address as written
// for the other types (RFC 6533's "utf-8;").
std::string reportedAddress(std::string_view value) {
    // Without a ';', find gives npos and npos + 1 wraps to 0, so the whole value is searched. An
    // empty string stands for no address; readDeliveryStatus then falls back to the final
    // recipient or drops the block.
    const std::vector<std::string> addresses = addressesIn(value.substr(value.find(';') + 1));
    return addresses.empty() ? std::string() : addresses.front();
}

bool isFailure(const ReportedRecipient& recipient) {
    return recipient.action == "failed";
}

} // namespace

bool isDeliveryReport(const std::vector<HeaderField>& header) {
    const std::string contentType = headerValue(header, "Content-Type").value_or("");
    const std::string reportType = lowerAscii(mediaParameter(contentType, "report-type"));
    return mediaType(contentType) == "multipart/report" &&
           (reportType == "delivery-status" || reportType == "global-delivery-status");
}

bool isFromMailSystem(const std::vector<HeaderField>& header) {
    for (const std::string& address : addressesIn(headerValue(header, "From").value_or(""))) {
        const std::string local = lowerAscii(address.substr(0, address.rfind('@')));
        if (local == "mailer-daemon" || local == "postmaster") {
            return true;
        }
    }
    return false;
}

DeliveryReport readDeliveryStatus(std::string_view part) {
    DeliveryReport report;
    const std::vector<std::string_view> blocks = blocksOf(part);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const std::vector<HeaderField> fields = headerFields(blocks[i]);
        // The first block is always taken as the message's own fields, even when it carries
        // recipient fields, and only its envelope id is kept from it.
        if (i == 0) {
            report.envelopeId = headerValue(fields, "Original-Envelope-Id").value_or("");
            continue;
        }
        ReportedRecipient recipient;
        recipient.address = reportedAddress(headerValue(fields, "Original-Recipient").value_or(""));
        if (recipient.address.empty()) {
            recipient.address =
                reportedAddress(headerValue(fields, "Final-Recipient").value_or(""));
        }
        // Only the action is lowercased, because isFailure compares it with "failed"; the status
        // and diagnostic stay as written.
        recipient.action = lowerAscii(headerValue(fields, "Action").value_or(""));
        recipient.status = headerValue(fields, "Status").value_or("");
        recipient.diagnostic = headerValue(fields, "Diagnostic-Code").value_or("");
        // A block that names neither recipient field is dropped, so every listed recipient has an
        // address for sameAddress to compare.
        if (!recipient.address.empty()) {
            report.recipients.push_back(std::move(recipient));
        }
    }
    return report;
}

DeliveryReport readPlainBounce(std::string_view text) {
    DeliveryReport report;
    report.messageIds = quotedMessageIds(text);
    const std::string status = enhancedStatusIn(text);
    for (std::string& address : addressesIn(text)) {
        // An address equal to a quoted Message-ID without its angle brackets is that id, not a
        // recipient: with "<abc@host>" among the ids, "abc@host" is skipped. Addresses already
        // listed are skipped too, so each recipient appears once, all of them with the same status
        // and no diagnostic.
        const bool isMessageId = std::find(report.messageIds.begin(), report.messageIds.end(),
                                           "<" + address + ">") != report.messageIds.end();
        const bool named =
            isMessageId || std::any_of(report.recipients.begin(), report.recipients.end(),
                                       [&](const ReportedRecipient& recipient) {
                                           return sameAddress(recipient.address, address);
                                       });
        if (!named) {
            report.recipients.push_back({std::move(address), "failed", status, {}});
        }
    }
    return report;
}

std::optional<ReportMatch> matchReport(const DeliveryReport& report,
                                       const std::vector<std::string>& headerIds,
                                       const std::vector<SentLot>& lots) {
    const auto failedRecipient = [&](const SentLot& lot) -> const ReportedRecipient* {
        for (const ReportedRecipient& recipient : report.recipients) {
            if (isFailure(recipient) && sameAddress(recipient.address, lot.recipient)) {
                return &recipient;
            }
        }
        return nullptr;
    };
    // The first failed recipient, where the report names the lot by its ids
    // but its recipient otherwise (an alias, a forward).
    const auto anyFailure = [&]() -> const ReportedRecipient* {
        for (const ReportedRecipient& recipient : report.recipients) {
            if (isFailure(recipient)) {
                return &recipient;
            }
        }
        return nullptr;
    };
    // The report's own ids come first and the header's In-Reply-To and References ids follow; a
    // lot is named if its Message-ID appears anywhere in the joined list.
    std::vector<std::string> ids = report.messageIds;
    ids.insert(ids.end(), headerIds.begin(), headerIds.end());
    const bool identified = !report.envelopeId.empty() || !ids.empty();
    // The lots are tried in order, and the first lot named decides the result; no later lot is
    // tried, even when the chosen one shows no failure.
    for (std::size_t i = 0; i < lots.size(); ++i) {
        const SentLot& lot = lots[i];
        // A lot without an envelope id is never matched by one, so an empty report id cannot equal
        // an empty lot id.
        const bool byEnvelope = !lot.envelopeId.empty() && report.envelopeId == lot.envelopeId;
        const bool byMessageId = std::find(ids.begin(), ids.end(), lot.messageId) != ids.end();
        // Matching by address is only a fallback: once the report or the header carries any id, a
        // lot must be named by that id.
        const bool byRecipient = !identified && failedRecipient(lot) != nullptr;
        if (!byEnvelope && !byMessageId && !byRecipient) {
            continue;
        }
        const ReportedRecipient* recipient = failedRecipient(lot);
        if (recipient == nullptr) {
            // When the lot's own recipient is not among the failed ones (an alias or a forward),
            // the first failed recipient stands in for it.
            recipient = anyFailure();
        }
        if (recipient == nullptr) {
            return std::nullopt; // delayed, delivered, relayed: the lot is not lost
        }
        return ReportMatch{i, deliveryProblem(*recipient)};
    }
    return std::nullopt;
}

} // namespace briefels
