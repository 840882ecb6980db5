#pragma once

#include <optional>
#include <string>
#include <vector>

namespace briefels {

// Asks the system's resolver for the SRV records of a name, waiting at most a
// few seconds in all; gives the answer as it came over the wire (RFC 1035), or
// nothing when there was none in time. Linux: libresolv's query. Windows:
// DnsQuery's records, written back in the wire's form.
std::optional<std::vector<unsigned char>> querySrvRecords(const std::string& name);

} // namespace briefels
