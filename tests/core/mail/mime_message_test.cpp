/*
 * Sends MailMessage objects through sendMail to a local SMTP test server, which parses each one as
 * a mail reader would. The tests check the header order and values, unique message ids, and names,
 * subjects and body lines that survive encoding unchanged. They also check line lengths against
 * the hard limit. The MimeMessageTest fixture owns one server, a config with the program's default
 * reply limit and a count of messages sent, which sendAndReceive uses to wait for each new
 * message. Messages with a line break in a header field, or with an address too long for a line,
 * must be refused before any MAIL command. Two tests call mimeMessage directly with a fixed date
 * and id to compare its exact bytes.
 */
#include "exception.h"
#include "mail/mime_message.h"
#include "mail/smtp_transport.h"
#include "smtp_test_server.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace briefels {
namespace {

using Texts = std::vector<std::string>;
using Mailboxes = std::vector<test::ReceivedMailbox>;

// Builds a message to one recipient from a fixed sender. The recipient's name is also used in the
// one body line.
MailMessage messageTo(const std::string& name, const std::string& address) {
    MailMessage message;
    message.From.SetText("Sint <sint@example.org>");
    MailAddress& recipient = message.Recipients.Add();
    recipient.Name = name;
    recipient.Address = address;
    message.Subject = "Jouw briefel van Sint";
    message.Body = {"Beste " + name + ","};
    return message;
}

// Splits raw text at each CR LF, without the terminators. A lone CR stays inside its line. If text
// follows the last CR LF, start stops short of raw.size() and the check fails: "a\r\nb" leaves
// start at 3 against a size of 4.
Texts rawLines(const std::string& raw) {
    Texts lines;
    std::size_t start = 0;
    for (std::size_t end; (end = raw.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(raw.substr(start, end - start));
    }
    EXPECT_EQ(start, raw.size()) << "the message does not end in CR LF";
    return lines;
}

// The server reads every message with Python's email package before it
// answers, which for the longest headers takes more than a second on a busy
// machine.
SmtpConfig patientConfig(const test::SmtpTestServer& server) {
    SmtpConfig config = server.config();
    // Only the reply limit is replaced, with the SmtpLimits default; host, port and the other
    // limits stay as the test server gives them.
    config.limits.reply = SmtpLimits().reply;
    return config;
}

// Every message goes through a real session to the test server and is read
// back by Python's email package, as a mail reader would.
class MimeMessageTest : public ::testing::Test {
protected:
    // Sends one message and returns the last one the server has received. sent is a running total,
    // so waitForMessages is asked for the count that includes this message. Any defects the parser
    // found are printed with the raw message.
    const test::ReceivedMessage& sendAndReceive(const MailMessage& message) {
        EXPECT_TRUE(sendMail(config, message).sent());
        const auto& received = server.waitForMessages(++sent);
        EXPECT_TRUE(received.back().defects.empty())
            << testing::PrintToString(received.back().defects) << "\n"
            << received.back().raw;
        return received.back();
    }

    test::SmtpTestServer server;
    // server is declared before config, so it is constructed first and config can be read from it.
    const SmtpConfig config = patientConfig(server);
    std::size_t sent = 0;
};

TEST_F(MimeMessageTest, CarriesTheHeadersAMailReaderNeeds) {
    const test::ReceivedMessage& received = sendAndReceive(messageTo("Jan", "jan@example.org"));

    // Header names are compared in order, so mimeMessage must write them in exactly this sequence.
    EXPECT_EQ(received.headerNames,
              (Texts{"From", "To", "Subject", "Date", "Message-ID", "X-Mailer", "MIME-Version",
                     "Content-Type", "Content-Transfer-Encoding"}));
    EXPECT_EQ(received.from, (Mailboxes{{"Sint", "sint@example.org"}}));
    EXPECT_EQ(received.to, (Mailboxes{{"Jan", "jan@example.org"}}));
    EXPECT_EQ(received.subject, "Jouw briefel van Sint");
    EXPECT_TRUE(received.dateValid);
    EXPECT_TRUE(received.messageId.starts_with("<")) << received.messageId;
    // The id must be inside angle brackets and end in the example.org domain.
    EXPECT_TRUE(received.messageId.ends_with("@example.org>")) << received.messageId;
    EXPECT_EQ(received.xMailer, "Zelmora");
    EXPECT_EQ(received.mimeVersion, "1.0");
    EXPECT_EQ(received.contentType, "text/plain");
    EXPECT_EQ(received.charset, "utf-8");
    EXPECT_EQ(received.transferEncoding, "quoted-printable");
    EXPECT_EQ(received.bodyLines, Texts{"Beste Jan,"});
}

TEST_F(MimeMessageTest, EveryMessageHasItsOwnId) {
    const std::string first = sendAndReceive(messageTo("Jan", "jan@example.org")).messageId;
    const std::string second = sendAndReceive(messageTo("Jan", "jan@example.org")).messageId;
    EXPECT_NE(first, second);
}

TEST_F(MimeMessageTest, NamesAndSubjectsArriveAsTyped) {
    // The long name is made to be too long for one header line, so it must be folded or split.
    const std::string longName = "Zoë " + std::string(70, 'x') + " van der Sint-Nicolaasstraat";
    const Texts texts = {
        "Zoë",
        "Sjaak & Zoë",
        "Jansen, Piet",
        "Piet \"de Schrijver\" Jansen",
        "Back\\slash (haakjes) <punt>.",
        "O'Brien",
        "=?UTF-8?B?SmFu?=",
        "Ærøskøbing 東京 😀",
        longName,
        std::string(90, 'a') + " " + std::string(20, 'b'),
        "Zoë Ærøskøbing-Østergaard van den Heuvel-Ñúñez Çelik-Ğürsoy",
    };
    // Each text is used at once as the sender name, the recipient name and the subject, so all
    // three encodings are checked.
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        MailMessage message = messageTo(text, "zoe@example.org");
        message.From.Name = text;
        message.Subject = text;

        const test::ReceivedMessage& received = sendAndReceive(message);

        EXPECT_EQ(received.from, (Mailboxes{{text, "sint@example.org"}}));
        EXPECT_EQ(received.to, (Mailboxes{{text, "zoe@example.org"}}));
        EXPECT_EQ(received.subject, text);
        for (const std::string& line : rawLines(received.raw)) {
            // 998 bytes, not counting CR LF.
            EXPECT_LE(line.size(), 998u) << line; // the hard limit of a line
        }
    }
}

TEST_F(MimeMessageTest, EveryRecipientIsInTheHeaderAndTheEnvelope) {
    MailMessage message = messageTo("Zoë", "zoe@example.org");
    MailAddress& piet = message.Recipients.Add();
    piet.Name = "Jansen, Piet";
    piet.Address = "piet@example.org";

    const test::ReceivedMessage& received = sendAndReceive(message);

    EXPECT_EQ(received.to,
              (Mailboxes{{"Zoë", "zoe@example.org"}, {"Jansen, Piet", "piet@example.org"}}));
    // rcptTos holds the envelope recipients, which must come in the same order as the To header.
    EXPECT_EQ(received.rcptTos, (Texts{"zoe@example.org", "piet@example.org"}));
}

TEST_F(MimeMessageTest, BodyLinesArriveUnchanged) {
    MailMessage message = messageTo("Jan", "jan@example.org");
    // Each line is a case for the encoding: lone and leading dots, "=" signs that quoted-printable
    // must escape, a trailing blank and tab, a line that starts with "From", a lone CR, text that
    // looks like an encoded word, and long lines that need soft breaks. The body ends with an
    // empty line.
    message.Body = {
        "Beste Zoë,",
        "",
        ".",
        "..",
        ". met een punt vooraan",
        "a = b, =3D blijft staan",
        "eindigt op een spatie ",
        "eindigt op een tab\t",
        "  begint met spaties",
        "=?UTF-8?B?eA==?=",
        "From het begin",
        "een losse\rCR",
        "€ 5,- voor 😀",
        std::string(256, 'x'),
        std::string(100, '.') + std::string(100, '=') + std::string(40, ' ') + "ë",
        "",
    };

    const test::ReceivedMessage& received = sendAndReceive(message);

    EXPECT_EQ(received.bodyLines, message.Body);
    for (const std::string& line : rawLines(received.raw)) {
        // The raw body must also keep within 78 bytes, which is stricter than the 998 of the hard
        // limit.
        EXPECT_LE(line.size(), 78u) << line;
    }
}

TEST_F(MimeMessageTest, ALineBreakInAHeaderFieldRefusesTheMessage) {
    struct Case {
        const char* field;
        void (*spoil)(MailMessage&);
        // Most cases expect invalidMessage; a broken sender or recipient address has its own
        // failure instead.
        SmtpFailure failure = SmtpFailure::invalidMessage;
    };
    const Case cases[] = {
        {"subject", [](MailMessage& m) { m.Subject = "Hoi\r\nBcc: iedereen@example.org"; }},
        {"subject, LF only", [](MailMessage& m) { m.Subject = "Hoi\nBcc: iedereen@example.org"; }},
        {"sender name", [](MailMessage& m) { m.From.Name = "Sint\r\nBcc: iedereen@example.org"; }},
        {"sender address",
         [](MailMessage& m) { m.From.Address = "sint@example.org>\r\nRCPT TO:<x@example.org"; },
         SmtpFailure::invalidSender},
        {"recipient name",
         [](MailMessage& m) { m.Recipients[0].Name = "Jan\nBcc: x@example.org"; }},
        {"recipient address",
         [](MailMessage& m) { m.Recipients[0].Address = "jan@example.org\r\nDATA"; },
         SmtpFailure::invalidAddress},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        MailMessage message = messageTo("Jan", "jan@example.org");
        c.spoil(message);

        EXPECT_EQ(sendMail(config, message).failure, c.failure);
    }
    const Texts& events = server.events();
    // No session got as far as MAIL, so every case was refused before the envelope was opened.
    EXPECT_EQ(std::count(events.begin(), events.end(), "MAIL"), 0);
}

// A name too long for one line is folded; a word too long for one line goes
// into several encoded words, which mail readers join (Python's parser puts
// a blank between them, so those are read as RFC 2047 reads them). An
// address cannot be folded: a message with one too long is refused.
TEST_F(MimeMessageTest, NoHeaderLinePassesTheHardLimit) {
    // 1000 times "Jan Piet " gives about 9000 bytes, which must be folded between words.
    const std::string manyWords = [] {
        std::string name;
        for (int i = 0; i < 1000; ++i) {
            name += "Jan Piet ";
        }
        return name + "Zoë";
    }();
    struct Case {
        const char* what;
        std::string senderName;
        std::string senderAddress;
        std::string recipientName;
        std::string recipientAddress;
        std::string subject;
        // When false, sendMail must answer invalidMessage, and nothing is received.
        bool sent;
        // When true, the header text is compared after RFC 2047 decoding and not as a parsed
        // mailbox.
        bool oneLongWord;
    };
    const std::string sint = "sint@example.org";
    const std::string jan = "jan@example.org";
    const Case cases[] = {
        {"words", manyWords, sint, manyWords, jan, manyWords, true, false},
        {"one word", "Sint", sint, std::string(10000, 'x'), jan, std::string(10000, 's'), true,
         true},
        {"quotes and commas", std::string(5000, ',') + std::string(5000, '"'), sint, "Jan", jan,
         "Hoi", true, true},
        {"recipient address", "Sint", sint, "Jan", std::string(10000, 'a') + "@example.org", "Hoi",
         false, false},
        {"sender domain", "Sint", "sint@" + std::string(9990, 'd') + ".org", "Jan", jan, "Hoi",
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MailMessage message = messageTo(c.recipientName, c.recipientAddress);
        message.From.Name = c.senderName;
        message.From.Address = c.senderAddress;
        message.Subject = c.subject;

        if (!c.sent) {
            EXPECT_EQ(sendMail(config, message).failure, SmtpFailure::invalidMessage);
            continue;
        }
        const test::ReceivedMessage& received = sendAndReceive(message);
        for (const std::string& line : rawLines(received.raw)) {
            EXPECT_LE(line.size(), 998u) << line.substr(0, 100);
        }
        EXPECT_EQ(received.subject, c.subject);
        if (c.oneLongWord) {
            EXPECT_EQ(received.fromRfc2047, c.senderName + " <" + c.senderAddress + ">");
            EXPECT_EQ(received.toRfc2047, c.recipientName + " <" + c.recipientAddress + ">");
        } else {
            EXPECT_EQ(received.from, (Mailboxes{{c.senderName, c.senderAddress}}));
            EXPECT_EQ(received.to, (Mailboxes{{c.recipientName, c.recipientAddress}}));
        }
    }
    const Texts& events = server.events();
    // Only the three cases marked sent reach MAIL; the two refused ones never do.
    EXPECT_EQ(std::count(events.begin(), events.end(), "MAIL"), 3);
}

TEST(MimeMessageFormTest, IsByteForByteWhatTheCallerFilledIn) {
    MailMessage message;
    message.From.SetText("Sint <sint@example.org>");
    MailAddress& jan = message.Recipients.Add();
    jan.Name = "Zoë";
    jan.Address = "zoe@example.org";
    message.Subject = "Jouw briefel van Sint";
    message.Body = {"Beste Zoë,", "."};
    // The offset of 3600 seconds appears as "+0100" in the Date header.
    const QDateTime date(QDate(2024, 12, 5), QTime(20, 15, 0), Qt::OffsetFromUTC, 3600);

    // The arguments are the message, the X-Mailer text, the date and the Message-ID. The ASCII
    // sender name is written as typed, while the non-ASCII recipient name becomes an encoded word.
    // The lone "." body line is not doubled in this form.
    EXPECT_EQ(mimeMessage(message, "Zelmora", date, "<1@example.org>"),
              "From: Sint <sint@example.org>\r\n"
              "To: =?UTF-8?B?Wm/Dqw==?= <zoe@example.org>\r\n"
              "Subject: Jouw briefel van Sint\r\n"
              "Date: 05 Dec 2024 20:15:00 +0100\r\n"
              "Message-ID: <1@example.org>\r\n"
              "X-Mailer: Zelmora\r\n"
              "MIME-Version: 1.0\r\n"
              "Content-Type: text/plain; charset=UTF-8\r\n"
              "Content-Transfer-Encoding: quoted-printable\r\n"
              "\r\n"
              "Beste Zo=C3=AB,\r\n"
              ".\r\n");
}

TEST(MimeMessageFormTest, AMessageWithoutRecipientIsRefused) {
    MailMessage message;
    message.From.SetText("Sint <sint@example.org>");
    // mimeMessage throws Exception when the message has no recipients.
    EXPECT_THROW(mimeMessage(message, "Zelmora", QDateTime::currentDateTime(), "<1@x>"), Exception);
}

} // namespace
} // namespace briefels
