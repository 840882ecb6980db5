// The reader and parser of an IMAP server's responses. Input: a chunk size
// in the first byte, then what a server sends. Checks: the responses do not
// depend on how the bytes are cut into reads; none is kept longer than its
// cap; a cut one never parses; a parsed one's text is short and holds no
// control character; its lists nest no deeper than the limit.
#include "fuzz_check.h"
#include "mail/smtp_reply.h"
#include "mailbox/imap_reader.h"
#include "mailbox/imap_response.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using briefels::ImapRawResponse;
using briefels::ImapReader;
using briefels::ImapResponse;
using briefels::ImapValue;

std::vector<ImapRawResponse> responsesOf(std::string_view bytes, std::size_t chunk) {
    ImapReader reader;
    std::vector<ImapRawResponse> responses;
    while (!bytes.empty() && !reader.broken()) {
        std::string_view piece = bytes.substr(0, chunk);
        bytes.remove_prefix(piece.size());
        while (!piece.empty()) {
            const std::size_t used = reader.take(piece);
            FUZZ_CHECK(used <= piece.size());
            piece.remove_prefix(used);
            if (auto response = reader.response()) {
                responses.push_back(*std::move(response));
            } else {
                // Bytes are left only after a response, or by a broken reader.
                FUZZ_CHECK(piece.empty() || reader.broken());
                break;
            }
        }
    }
    return responses;
}

int depthOf(const ImapValue& value) {
    int deepest = 0;
    for (const ImapValue& item : value.items) {
        deepest = std::max(deepest, depthOf(item));
    }
    return value.kind == ImapValue::Kind::list ? deepest + 1 : deepest;
}

bool clean(const std::string& text) {
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t chunk = std::size_t(data[0]) + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    const std::vector<ImapRawResponse> whole = responsesOf(bytes, bytes.size() + 1);
    const std::vector<ImapRawResponse> cut = responsesOf(bytes, chunk);
    FUZZ_CHECK(whole.size() == cut.size());
    FUZZ_CHECK(whole.size() <= std::size_t(std::count(bytes.begin(), bytes.end(), '\n')));
    for (std::size_t i = 0; i < whole.size(); ++i) {
        const ImapRawResponse& raw = whole[i];
        FUZZ_CHECK(raw.bytes == cut[i].bytes && raw.cut == cut[i].cut);
        FUZZ_CHECK(raw.bytes.size() <= ImapReader::responseLimit);
        const std::optional<ImapResponse> response = briefels::parseImapResponse(raw);
        if (raw.cut) {
            FUZZ_CHECK(!response);
        }
        if (!response) {
            continue;
        }
        FUZZ_CHECK(response->text.size() <= briefels::SmtpReplyReader::keptLineLength);
        FUZZ_CHECK(clean(response->text) && clean(response->tag));
        FUZZ_CHECK(response->status.empty() || response->name.empty());
        for (const ImapValue& value : response->values) {
            FUZZ_CHECK(depthOf(value) <= briefels::imapNestingLimit);
        }
    }
    return 0;
}
