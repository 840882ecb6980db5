#pragma once

#include "mailbox/message_headers.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace briefels {

// A message the program sent and may find a report of: its Message-ID, the
// envelope id it went out with (ENVID, empty when the server took none) and
// its one recipient.
struct SentLot {
    std::string messageId; // "<…@…>"
    std::string envelopeId;
    std::string recipient;
};

// What a report says went wrong with a lot, and nothing else of it.
struct DeliveryProblem {
    std::string status; // the enhanced status ("5.1.1"); empty when it names none
    std::string reason; // in plain Dutch: "Het adres bestaat niet"
};

// One recipient's part of a report.
struct ReportedRecipient {
    std::string address; // the original recipient where named, else the final one
    std::string action;  // "failed", "delayed", … in lower case; "failed" for a plain bounce
    std::string status;  // "5.1.1"
    std::string diagnostic;
};

// What a delivery report holds, as far as the program reads it.
struct DeliveryReport {
    std::string envelopeId; // Original-Envelope-Id
    std::vector<ReportedRecipient> recipients;
    std::vector<std::string> messageIds; // of the message reported on
};

// Whether the header is a delivery report's (RFC 3464: multipart/report;
// report-type=delivery-status, or its RFC 6533 form for UTF-8 addresses), or
// comes from a mail system's own address (MAILER-DAEMON, postmaster), as the
// bounces do that keep to no standard.
bool isDeliveryReport(const std::vector<HeaderField>& header);
bool isFromMailSystem(const std::vector<HeaderField>& header);

// The report of a message/delivery-status part: the message's fields, then
// one block of fields per recipient.
DeliveryReport readDeliveryStatus(std::string_view part);

// The report of a bounce in words only: the message ids of the headers it
// quotes, every other address it names as failed, with the first enhanced status
// it gives ("550 5.2.2", "#5.1.1").
DeliveryReport readPlainBounce(std::string_view text);

// The lot a report is about, with what went wrong, if it is about one of
// them and says it failed. An envelope id or a Message-ID decides where the
// report has one: another program's bounce carries its own. Only a report
// without either is taken by its failed recipient's address. The bounce's own
// header may name the original (In-Reply-To, References) and is given too.
struct ReportMatch {
    std::size_t lot = 0;
    DeliveryProblem problem;
};
std::optional<ReportMatch> matchReport(const DeliveryReport& report,
                                       const std::vector<std::string>& headerIds,
                                       const std::vector<SentLot>& lots);

} // namespace briefels
