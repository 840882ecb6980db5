#pragma once

#include "platform/srv_query.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace briefels {

// One target of a DNS SRV record (RFC 2782).
struct SrvTarget {
    std::string host; // without the final dot
    int port = 0;
    int priority = 0;
    int weight = 0;
};

// Asks DNS for the SRV records of a name; gives the answer as it came over the
// wire, or nothing when there was none in time. Tests put their own answers in.
using SrvResolver = std::function<std::optional<std::vector<unsigned char>>(const std::string& name)>;

// The usable targets of an answer: lowest priority first, and within one
// priority the heaviest weight first. A target "." (the service is decidedly
// not offered) and a damaged answer give none.
std::vector<SrvTarget> parseSrvAnswer(const std::vector<unsigned char>& answer);

// The mail submission server of a domain (RFC 6186: _submission._tcp.<domain>).
std::optional<SrvTarget> submissionServer(const std::string& domain, const SrvResolver& resolver);

} // namespace briefels
