/*
 * Builds complete SMTP replies from raw bytes that may arrive in any split. take buffers each
 * line, cut to keptLineLength. endLine either keeps reading a continued reply or finishes it into
 * complete_. The caller must collect it through reply() before take will use more bytes.
 */
#include "mail/smtp_reply.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace briefels {

namespace {

bool isDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

} // namespace

std::size_t SmtpReplyReader::take(std::string_view bytes) {
    std::size_t used = 0;
    // While a finished reply is still waiting in complete_, no bytes are used and the call returns
    // 0.
    while (used < bytes.size() && !complete_) {
        const std::string_view rest = bytes.substr(used);
        const std::size_t newline = rest.find('\n');
        const std::string_view part = rest.substr(0, newline);
        if (line_.size() < keptLineLength) {
            line_.append(part.substr(0, keptLineLength - line_.size()));
        }
        if (newline == std::string_view::npos) {
            // Without a newline every byte counts as used; the partial line waits in line_ for the
            // next call.
            return bytes.size();
        }
        used += newline + 1;
        endLine();
    }
    return used;
}

std::optional<SmtpReply> SmtpReplyReader::reply() {
    return std::exchange(complete_, std::nullopt);
}

std::string keptReplyLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    std::string kept(line.substr(0, SmtpReplyReader::keptLineLength));
    std::replace_if(
        kept.begin(), kept.end(),
        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, ' ');
    return kept;
}

// "250-SIZE" continues a reply, "250 OK" and a bare "250" end it. A line
// that is no reply line at all ends it too, as a reply the client cannot use.
void SmtpReplyReader::endLine() {
    std::string line = keptReplyLine(std::exchange(line_, {}));
    const bool coded = line.size() >= 3 && std::all_of(line.begin(), line.begin() + 3, isDigit) &&
                       (line.size() == 3 || line[3] == ' ' || line[3] == '-');
    // Codes are compared only against the reply's first line. For "250-A" followed by "251 B" the
    // reply gets code 0 and the text "250-A".
    if (coded && !firstLine_.empty() && !mixedLine_ && line.compare(0, 3, firstLine_, 0, 3) != 0) {
        mixedLine_ = firstLine_;
    }
    if (coded && line.size() > 3 && line[3] == '-') {
        if (firstLine_.empty()) {
            firstLine_ = line;
        }
        return;
    }
    // A line that is not coded, or a reply with mixed codes, gets code 0.
    const int code = coded && !mixedLine_ ? std::stoi(line.substr(0, 3)) : 0;
    complete_ = SmtpReply{code, mixedLine_ ? *std::move(mixedLine_) : std::move(line)};
    firstLine_.clear();
    mixedLine_.reset();
}

} // namespace briefels
