/*
 * Finds the first RFC 3463 status code in a report's text and turns its subject and detail into a
 * reason in Dutch. deliveryProblem prefers the Status field and falls back to the diagnostic text
 * when the field has no code or only the generic x.0.0.
 */
#include "mailbox/bounce_reason.h"

#include <cctype>

namespace briefels {

namespace {

bool isDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// "1.1" of "5.1.1": the subject and detail, whatever the class.
std::string_view detailOf(std::string_view status) {
    // Drops the class and its dot: "5.1.1" gives "1.1", while a text too short gives empty, which
    // matches none of the cases in reasonOf.
    return status.size() > 2 ? status.substr(2) : std::string_view();
}

// RFC 3463's subjects and details, the ones a household meets.
std::string reasonOf(std::string_view status) {
    const std::string_view detail = detailOf(status);
    // Microsoft says 5.1.10 of an unknown recipient; RFC 7505 means by it a
    // domain that takes no mail at all. Either way nobody has the address.
    if (detail == "1.1" || detail == "1.10") {
        return "Het adres bestaat niet";
    }
    if (detail == "1.2") {
        return "Het domein van het adres bestaat niet";
    }
    if (detail == "1.3") {
        return "Het adres is ongeldig";
    }
    if (detail == "1.6") {
        return "Het adres is niet meer in gebruik";
    }
    if (detail == "2.1") {
        return "De mailbox neemt geen berichten aan";
    }
    if (detail == "2.2") {
        return "De mailbox is vol";
    }
    if (detail == "2.3" || detail == "3.4") {
        return "Het bericht is te groot";
    }
    if (detail == "4.7") {
        return "De server van de ontvanger bleef te lang onbereikbaar";
    }
    if (detail.starts_with("4.")) {
        return "De server van de ontvanger is niet bereikbaar";
    }
    if (detail.starts_with("7.")) {
        return "De server van de ontvanger weigert het bericht";
    }
    // Only the class is left: class 4, a passing trouble, reads as not yet delivered, and anything
    // else, an empty status too, as not deliverable.
    return status.starts_with('4') ? "Het bericht is nog niet afgeleverd"
                                   : "Het bericht kon niet worden afgeleverd";
}

} // namespace

std::string enhancedStatusIn(std::string_view text) {
    for (std::size_t at = 0; at + 5 <= text.size(); ++at) {
        const char c = text[at];
        // A start must be class 2, 4 or 5 and a dot, with no digit or dot before it, so the
        // "5.1.1" inside "15.1.1" is not taken.
        if ((c != '2' && c != '4' && c != '5') || text[at + 1] != '.' ||
            (at > 0 && (isDigit(text[at - 1]) || text[at - 1] == '.'))) {
            continue;
        }
        std::size_t end = at + 2;
        int fields = 1;
        while (fields < 3) {
            const std::size_t start = end;
            // Each field after the class takes one to three digits; a field without digits, or a
            // missing dot after the second field, stops the loop with fields below 3.
            while (end < text.size() && end - start < 3 && isDigit(text[end])) {
                ++end;
            }
            if (end == start) {
                break;
            }
            ++fields;
            if (fields < 3) {
                if (end >= text.size() || text[end] != '.') {
                    break;
                }
                ++end;
            }
        }
        if (fields == 3 && (end == text.size() || (!isDigit(text[end]) && text[end] != '.'))) {
            return std::string(text.substr(at, end - at));
        }
    }
    return {};
}

DeliveryProblem deliveryProblem(const ReportedRecipient& recipient) {
    std::string status = enhancedStatusIn(recipient.status);
    if (status.empty() || detailOf(status) == "0.0") {
        const std::string diagnosed = enhancedStatusIn(recipient.diagnostic);
        if (!diagnosed.empty()) {
            status = diagnosed;
        }
    }
    return {status, reasonOf(status)};
}

} // namespace briefels
