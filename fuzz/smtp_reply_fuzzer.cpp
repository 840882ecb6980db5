// The reader of the server's replies. Input: a chunk size in the first byte,
// then what a server sends. Checks: the replies do not depend on how the
// bytes are cut into reads; no reply is kept longer than its cap or holds a
// control character; a reply's code is the three digits it starts with, or 0;
// there are never more replies than line ends.
#include "fuzz_check.h"
#include "mail/smtp_reply.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using briefels::SmtpReply;
using briefels::SmtpReplyReader;

std::vector<SmtpReply> repliesOf(std::string_view bytes, std::size_t chunk) {
    SmtpReplyReader reader;
    std::vector<SmtpReply> replies;
    while (!bytes.empty()) {
        std::string_view piece = bytes.substr(0, chunk);
        bytes.remove_prefix(piece.size());
        while (!piece.empty()) {
            const std::size_t used = reader.take(piece);
            FUZZ_CHECK(used <= piece.size());
            piece.remove_prefix(used);
            if (const auto reply = reader.reply()) {
                replies.push_back(*reply);
            } else {
                FUZZ_CHECK(piece.empty()); // bytes are left only after a reply
            }
        }
    }
    return replies;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t chunk = std::size_t(data[0]) + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    const std::vector<SmtpReply> whole = repliesOf(bytes, bytes.size() + 1);
    const std::vector<SmtpReply> cut = repliesOf(bytes, chunk);
    FUZZ_CHECK(whole.size() == cut.size());
    FUZZ_CHECK(whole.size() <= std::size_t(std::count(bytes.begin(), bytes.end(), '\n')));
    for (std::size_t i = 0; i < whole.size(); ++i) {
        const SmtpReply& reply = whole[i];
        FUZZ_CHECK(reply.code == cut[i].code && reply.text == cut[i].text);
        FUZZ_CHECK(reply.text.size() <= SmtpReplyReader::keptLineLength);
        FUZZ_CHECK(std::none_of(reply.text.begin(), reply.text.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        }));
        if (reply.code != 0) {
            FUZZ_CHECK(reply.code >= 0 && reply.code <= 999);
            FUZZ_CHECK(reply.text.substr(0, 3) == std::to_string(1000 + reply.code).substr(1));
        }
    }
    return 0;
}
