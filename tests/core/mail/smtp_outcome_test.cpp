#include "mail/smtp_outcome.h"
#include "mail/smtp_reply.h"

#include <gtest/gtest.h>

namespace briefels {
namespace {

// The log keeps room for an entry before its session; no reason may need more.
TEST(SmtpOutcomeTest, NoLogReasonIsLongerThanTheRoomKeptForIt) {
    const std::string longestStatus(SmtpReplyReader::keptLineLength, '5');
    for (int failure = int(SmtpFailure::none); failure <= int(SmtpFailure::noAccessToken);
         ++failure) {
        for (const int code : {0, 550}) {
            SmtpOutcome outcome;
            outcome.failure = SmtpFailure(failure);
            outcome.replyCode = code;
            outcome.reply = longestStatus;
            EXPECT_LE(logReason(outcome).size(), longestLogReason) << failure;
        }
    }
}

} // namespace
} // namespace briefels
