#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace briefels {

// One response of an IMAP server as it came: its lines with their CR LF
// between them, each literal's bytes right after the line that announced
// it ("{12}"), without the last line end. A cut response was longer than the
// reader keeps: it is complete, but only its first bytes are there.
struct ImapRawResponse {
    std::string bytes;
    bool cut = false;
};

// Assembles responses from the bytes as they arrive, however the server cuts
// them. What it keeps is bounded, whatever the server sends: a line of
// lineLimit bytes, a response of responseLimit bytes literals included; the
// rest is read and dropped. A literal announced larger than literalLimit is
// against all sense: the reader then hands out a cut response and is broken,
// taking nothing more, for no later byte can be trusted to start a response.
class ImapReader final {
public:
    static constexpr std::size_t lineLimit = 64 * 1024;
    static constexpr std::size_t responseLimit = 1024 * 1024;
    static constexpr std::uint64_t literalLimit = 64 * 1024 * 1024;

    // Takes the next bytes; returns how many of them it used. When a response
    // is complete it stops there and response() has it; the rest belongs to
    // the next one.
    std::size_t take(std::string_view bytes);
    // The complete response, once; afterwards reading starts a new one.
    std::optional<ImapRawResponse> response();
    bool broken() const { return broken_; }

private:
    void endLine();
    void keep(std::string_view bytes);

    ImapRawResponse current_;
    std::optional<ImapRawResponse> complete_;
    std::size_t lineLength_ = 0;    // of the line being read, kept or not
    std::string lineTail_;          // its last bytes, where a literal is announced
    std::uint64_t literalLeft_ = 0; // bytes of the literal still to come
    bool broken_ = false;
};

} // namespace briefels
