/*
 * Tests how bounce reports are read. The steps covered are: telling a delivery-status report and a
 * mail-system sender from header fields; parsing a status part per recipient; reading a bounce
 * written in plain words; matching a report to one of the sent lots; and turning status codes into
 * Dutch reasons. The shared lots table holds two sent lots, each as Message-ID, envelope id and
 * recipient. The last tests cover header unfolding, id extraction and transfer decoding, which the
 * report readers build on.
 */
#include "mailbox/bounce_reason.h"
#include "mailbox/delivery_report.h"
#include "mailbox/message_headers.h"
#include "mailbox/transfer_encoding.h"

#include <gtest/gtest.h>

namespace briefels {
namespace {

// The second lot has an empty envelope id, so it can be found only by a Message-ID or by its
// recipient.
const std::vector<SentLot> lots = {{"<lot0@example.org>", "briefel-0", "jan@example.org"},
                                   {"<lot1@example.org>", "", "piet@example.org"}};

// A failed recipient with status 5.1.1 unless another is given, and no diagnostic.
ReportedRecipient failed(const std::string& address, const std::string& status = "5.1.1") {
    return {address, "failed", status, {}};
}

TEST(DeliveryReport, TheHeaderSaysWhetherAMessageIsAReport) {
    const auto header = [](const std::string& text) { return headerFields(text); };
    // Type and parameter names match in any case, and a quoted boundary holding ";" does not split
    // the parameters.
    EXPECT_TRUE(isDeliveryReport(header("Content-Type: multipart/report;\r\n"
                                        "\treport-type=\"delivery-status\"; boundary=x\r\n")));
    EXPECT_TRUE(isDeliveryReport(header("CONTENT-TYPE: Multipart/Report; boundary=\"a;b\"; "
                                        "Report-Type=global-delivery-status\r\n")));
    // A read receipt is a report too, but of another kind.
    EXPECT_FALSE(isDeliveryReport(header("Content-Type: multipart/report; "
                                         "report-type=disposition-notification\r\n")));
    EXPECT_FALSE(isDeliveryReport(header("Content-Type: text/plain\r\n")));

    EXPECT_TRUE(
        isFromMailSystem(header("From: Mail Delivery System <MAILER-DAEMON@mx.example>\r\n")));
    // Only an address whose local part is exactly MAILER-DAEMON or postmaster counts. A display
    // name alone does not, nor does "postmasters".
    EXPECT_TRUE(isFromMailSystem(header("From: postmaster@outlook.com\r\n")));
    EXPECT_FALSE(isFromMailSystem(header("From: \"MAILER-DAEMON\" <oma@example.net>\r\n")));
    EXPECT_FALSE(isFromMailSystem(header("From: postmasters@example.net\r\n")));
}

TEST(DeliveryReport, AStatusPartIsReadPerRecipient) {
    // Two recipient groups follow the per-message group: the first has a folded Diagnostic-Code
    // and the vague status 5.0.0, the second a mixed-case action.
    const DeliveryReport report =
        readDeliveryStatus("Reporting-MTA: dns; mail.example.net\r\n"
                           "Original-Envelope-Id: briefel-0\r\n"
                           "\r\n"
                           "Final-Recipient: rfc822; jan.de.vries@example.org\r\n"
                           "Original-Recipient: rfc822;jan@example.org\r\n"
                           "Action: failed\r\n"
                           "Status: 5.0.0\r\n"
                           "Diagnostic-Code: smtp; 550 5.1.1 <jan.de.vries@example.org>:\r\n"
                           "    Recipient address rejected\r\n"
                           "\r\n"
                           "Final-Recipient: rfc822; piet@example.org\r\n"
                           "Action: Delayed\r\n"
                           "Status: 4.4.7\r\n");
    EXPECT_EQ(report.envelopeId, "briefel-0");
    ASSERT_EQ(report.recipients.size(), 2u);
    // Original-Recipient wins over Final-Recipient, giving the address as it was sent.
    EXPECT_EQ(report.recipients[0].address, "jan@example.org");
    // The folded continuation line is joined to the field with a single space.
    EXPECT_EQ(report.recipients[0].diagnostic,
              "smtp; 550 5.1.1 <jan.de.vries@example.org>: Recipient address rejected");
    EXPECT_EQ(report.recipients[1].action, "delayed");
    // "5.0.0" says nothing; the diagnostic says which.
    EXPECT_EQ(deliveryProblem(report.recipients[0]).status, "5.1.1");
}

TEST(DeliveryReport, AReportIsMatchedByItsIdsBeforeItsRecipients) {
    struct Case {
        const char* name;
        DeliveryReport report;
        std::vector<std::string> headerIds;
        std::optional<std::size_t> lot;
    };
    // The order tried is: envelope id; a Message-ID the report carries; the report's own header
    // ids; and the recipient only when there are no ids, compared in any case. A foreign envelope
    // id or Message-ID stops the match even when the recipient is ours. Delayed and delivered
    // recipients never match.
    const std::vector<Case> cases = {
        {"by envelope id", {"briefel-0", {failed("anders@example.org")}, {}}, {}, 0},
        {"by the returned Message-ID",
         {"", {failed("piet@example.org")}, {"<lot1@example.org>"}},
         {},
         1},
        {"by In-Reply-To of the report",
         {"", {failed("x@example.org")}, {}},
         {"<lot1@example.org>"},
         1},
        {"by recipient when it carries no ids", {"", {failed("PIET@Example.org")}, {}}, {}, 1},
        {"another program's report to a participant",
         {"", {failed("jan@example.org")}, {"<5f1e@thunderbird.example.org>"}},
         {},
         std::nullopt},
        {"another program's envelope id",
         {"tb-7", {failed("jan@example.org")}, {}},
         {},
         std::nullopt},
        {"a delay is no loss",
         {"briefel-0", {{"jan@example.org", "delayed", "4.4.7", {}}}, {}},
         {},
         std::nullopt},
        {"a delivery is no loss",
         {"", {{"piet@example.org", "delivered", "2.0.0", {}}}, {}},
         {},
         std::nullopt},
        {"nobody of ours", {"", {failed("oma@example.net")}, {}}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<ReportMatch> match = matchReport(c.report, c.headerIds, lots);
        EXPECT_EQ(match ? std::optional<std::size_t>(match->lot) : std::nullopt, c.lot) << c.name;
    }
}

TEST(DeliveryReport, ABounceInWordsGivesTheQuotedIdsAndTheAddressesItNames) {
    // A bounce in plain words: the failed address in angle brackets on its own line, the status as
    // "(#5.1.1)", and a copied header holding the Message-ID.
    const DeliveryReport report =
        readPlainBounce("Hi. This is the qmail-send program at mx.example.net.\n"
                        "<piet@example.org>:\n"
                        "Sorry, no mailbox here by that name. (#5.1.1)\n"
                        "--- Below this line is a copy of the message.\n"
                        "To: piet@example.org\n"
                        "Message-ID: <lot1@example.org>\n");
    EXPECT_EQ(report.messageIds, (std::vector<std::string>{"<lot1@example.org>"}));
    ASSERT_EQ(report.recipients.size(), 1u);
    EXPECT_EQ(report.recipients[0].address, "piet@example.org");
    EXPECT_EQ(report.recipients[0].status, "5.1.1");
    // The quoted Message-ID ties the bounce to lot 1, and its status gives the reason.
    const std::optional<ReportMatch> match = matchReport(report, {}, lots);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->lot, 1u);
    EXPECT_EQ(match->problem.reason, "Het adres bestaat niet");
}

TEST(BounceReason, TheStatusIsSaidInPlainDutch) {
    // "5.1.10" is kept as its own code. 4.2.2 and 5.2.2 give the same reason, so the class digit
    // does not change it there. A status of 5.0.0 gives way to the 5.2.2 inside the diagnostic. An
    // empty status, or a diagnostic with no enhanced code, falls back to the general reason; the
    // dotted IP address in the last case is not read as a status.
    const std::vector<std::pair<ReportedRecipient, DeliveryProblem>> cases = {
        {failed("a@b", "5.1.1"), {"5.1.1", "Het adres bestaat niet"}},
        {failed("a@b", "5.1.10"), {"5.1.10", "Het adres bestaat niet"}},
        {failed("a@b", "5.1.2"), {"5.1.2", "Het domein van het adres bestaat niet"}},
        {failed("a@b", "5.2.2"), {"5.2.2", "De mailbox is vol"}},
        {failed("a@b", "4.2.2"), {"4.2.2", "De mailbox is vol"}},
        {failed("a@b", "5.2.1"), {"5.2.1", "De mailbox neemt geen berichten aan"}},
        {failed("a@b", "5.3.4"), {"5.3.4", "Het bericht is te groot"}},
        {failed("a@b", "4.4.7"),
         {"4.4.7", "De server van de ontvanger bleef te lang onbereikbaar"}},
        {failed("a@b", "5.4.4"), {"5.4.4", "De server van de ontvanger is niet bereikbaar"}},
        {failed("a@b", "5.7.1"), {"5.7.1", "De server van de ontvanger weigert het bericht"}},
        {failed("a@b", "5.6.0"), {"5.6.0", "Het bericht kon niet worden afgeleverd"}},
        {failed("a@b", ""), {"", "Het bericht kon niet worden afgeleverd"}},
        {{"a@b", "failed", "5.0.0", "smtp; 552 5.2.2 over quota"}, {"5.2.2", "De mailbox is vol"}},
        {{"a@b", "failed", "", "X-Postfix; host 192.168.2.5 said 550"},
         {"", "Het bericht kon niet worden afgeleverd"}},
    };
    for (const auto& [recipient, expected] : cases) {
        const DeliveryProblem problem = deliveryProblem(recipient);
        EXPECT_EQ(problem.status, expected.status) << recipient.status << recipient.diagnostic;
        EXPECT_EQ(problem.reason, expected.reason) << recipient.status << recipient.diagnostic;
    }
}

TEST(MessageHeaders, FieldsAreUnfoldedAndEndAtTheBody) {
    // Folded lines join with a single space, and the blank line ends the header, so the Message-ID
    // in the body is no field.
    const std::vector<HeaderField> fields =
        headerFields("Subject: Jouw\r\n briefel\r\nTo: Jan <jan@example.org>,\r\n\tpiet@example.org"
                     "\r\n\r\nMessage-ID: <body@x>\r\n");
    ASSERT_EQ(fields.size(), 2u);
    // Field names match in any case.
    EXPECT_EQ(headerValue(fields, "subject"), "Jouw briefel");
    EXPECT_EQ(addressesIn(*headerValue(fields, "To")),
              (std::vector<std::string>{"jan@example.org", "piet@example.org"}));
    EXPECT_FALSE(headerValue(fields, "Message-ID"));
    // Only bracketed ids with an "@" count, and a repeat is dropped while the first order stays.
    EXPECT_EQ(messageIdsIn("<a@b> <jan@example.org> <geen> <a@b>"),
              (std::vector<std::string>{"<a@b>", "<jan@example.org>"}));
    // Only a bracketed id after a Message-ID field name counts, whatever its case; the bracketed
    // address before it is left out.
    EXPECT_EQ(quotedMessageIds("<jan@example.org>:\nmessage-ID: <lot1@example.org>\n"),
              (std::vector<std::string>{"<lot1@example.org>"}));
}

TEST(TransferEncoding, PartsAreDecodedAsTheyAreEncoded) {
    // The encoding name matches in any case. In quoted-printable, "=\r\n" is a soft break and is
    // removed, "=3D" becomes "=", and a trailing lone "=" or an invalid escape such as "=ZZ" is
    // kept as it stands. Any other encoding passes the text through.
    EXPECT_EQ(decodedPart("U3RhdHVzOiA1LjEuMQ==", "BASE64"), "Status: 5.1.1");
    EXPECT_EQ(decodedPart("Zo=C3=AB is =\r\nniet =3D thuis=", "quoted-printable"),
              "Zo\xc3\xab is niet = thuis=");
    EXPECT_EQ(decodedPart("=ZZ", "quoted-printable"), "=ZZ");
    EXPECT_EQ(decodedPart("as it is", "8bit"), "as it is");
}

} // namespace
} // namespace briefels
