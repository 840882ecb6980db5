#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace briefels {

// One complete reply of the server: its code and its last line.
struct SmtpReply {
    // 0 when a line does not start with three digits, or when the lines of
    // one reply carry different codes: a reply the client cannot use.
    int code = 0;
    // The last line (the first, when the codes differ), cut short and
    // without control characters.
    std::string text;

    bool accepted() const { return code >= 200 && code < 300; }
};

// A line as the server sent it, made fit to keep and show: without its line
// end, cut to the first keptLineLength bytes, control characters blanked.
std::string keptReplyLine(std::string_view line);

// Assembles replies from the bytes as they arrive. Of each line only the
// first bytes are kept, however long the server makes it: a line of a
// megabyte costs no more than one of a hundred bytes.
class SmtpReplyReader final {
public:
    static constexpr std::size_t keptLineLength = 200;

    // Takes the next bytes; returns how many of them it used. When a reply is
    // complete it stops there and reply() has it; the rest belongs to the
    // next reply.
    std::size_t take(std::string_view bytes);
    // The complete reply, once; afterwards reading starts a new one.
    std::optional<SmtpReply> reply();

private:
    void endLine();

    std::string line_;
    std::optional<SmtpReply> complete_;
    std::string firstLine_;                // of the reply being read, when it has more
    std::optional<std::string> mixedLine_; // its first line, once another code came
};

} // namespace briefels
