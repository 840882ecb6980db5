/*
 * Tests SmtpReplyReader by feeding each case's bytes in several chunk sizes and requiring the same
 * completed replies, as code and kept text, every time. repliesOf drives the reader: take gets the
 * pending bytes and its result is how many to drop, and reply is asked after each take for a reply
 * that has just completed. The cases cover single and multi-line replies, a bare linefeed, control
 * characters, a line with no reply code and a line far longer than keptLineLength.
 */
#include "mail/smtp_reply.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace briefels {
namespace {

// Feeds the bytes in chunks of the given size, as reads from the network
// may cut them, and collects every reply completed on the way.
std::vector<SmtpReply> repliesOf(const std::string& bytes, std::size_t chunk) {
    SmtpReplyReader reader;
    std::vector<SmtpReply> replies;
    std::string pending;
    // Goes on while input is left or the last chunk still has bytes the reader did not take, so
    // nothing after the end of a reply is lost.
    for (std::size_t at = 0; at < bytes.size() || !pending.empty();) {
        // A new chunk is cut only once the previous one is used up, so the bytes reach the reader
        // in their original order.
        if (pending.empty()) {
            pending = bytes.substr(at, chunk);
            at += pending.size();
        }
        pending.erase(0, reader.take(pending));
        // Asked after every take, so a chunk holding two replies still yields both, in order.
        if (std::optional<SmtpReply> reply = reader.reply()) {
            replies.push_back(*reply);
        }
    }
    return replies;
}

struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::pair<int, std::string>> replies; // code and kept text
};

// Only keptLineLength characters of this line survive, e.g. "250 " plus keptLineLength - 4 x's,
// and the 221 after it must still be read.
const std::string megabyte(1024 * 1024, 'x');

const Case cases[] = {
    {"OneLine", "250 OK\r\n", {{250, "250 OK"}}},
    {"CodeAlone", "354\r\n", {{354, "354"}}},
    {"LinefeedAlone", "250 OK\n", {{250, "250 OK"}}},
    {"MultiLineEndsAtTheBlank",
     "250-mail.example.org\r\n250-SIZE 1000\r\n250 SMTPUTF8\r\n",
     {{250, "250 SMTPUTF8"}}},
    {"TwoRepliesInOneRead", "250 OK\r\n354 Go ahead\r\n", {{250, "250 OK"}, {354, "354 Go ahead"}}},
    {"ControlCharactersBlanked", "550 nee\tnee\x1b[0m\r\n", {{550, "550 nee nee [0m"}}},
    {"NoReplyLine", "Hallo\r\n250 OK\r\n", {{0, "Hallo"}, {250, "250 OK"}}},
    {"MegabyteLineKeepsItsStart",
     "250 " + megabyte + "\r\n221 Bye\r\n",
     {{250, "250 " + std::string(SmtpReplyReader::keptLineLength - 4, 'x')}, {221, "221 Bye"}}},
};

class SmtpReplyReaderTest : public ::testing::TestWithParam<Case> {};

TEST_P(SmtpReplyReaderTest, ReadsTheSameRepliesHoweverTheBytesArrive) {
    const Case& c = GetParam();
    // One byte splits the CRLF and three cut through the code, while 4096 and the whole length
    // hand over everything in a single read.
    for (const std::size_t chunk :
         {std::size_t(1), std::size_t(3), std::size_t(4096), c.bytes.size()}) {
        std::vector<std::pair<int, std::string>> got;
        for (const SmtpReply& reply : repliesOf(c.bytes, chunk)) {
            got.emplace_back(reply.code, reply.text);
        }
        EXPECT_EQ(got, c.replies) << "in chunks of " << chunk;
    }
}

// Names each instance after its case, so a failure shows as, for example,
// Replies/SmtpReplyReaderTest.ReadsTheSameRepliesHoweverTheBytesArrive/OneLine.
INSTANTIATE_TEST_SUITE_P(Replies, SmtpReplyReaderTest, ::testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& c) {
                             return std::string(c.param.name);
                         });

} // namespace
} // namespace briefels
