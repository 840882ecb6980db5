#include "platform/srv_query.h"

#include <windows.h>
#include <windns.h>

namespace briefels {

namespace {

void put16(std::vector<unsigned char>& bytes, unsigned value) {
    bytes.push_back(static_cast<unsigned char>(value >> 8));
    bytes.push_back(static_cast<unsigned char>(value & 0xff));
}

// A name as labels; false for one the wire cannot carry.
bool putName(std::vector<unsigned char>& bytes, const std::string& name) {
    std::size_t start = 0;
    while (start < name.size()) {
        const std::size_t dot = std::min(name.find('.', start), name.size());
        if (dot == start || dot - start > 63) {
            return false;
        }
        bytes.push_back(static_cast<unsigned char>(dot - start));
        bytes.insert(bytes.end(), name.begin() + std::ptrdiff_t(start),
                     name.begin() + std::ptrdiff_t(dot));
        start = dot + 1;
    }
    bytes.push_back(0);
    return true;
}

} // namespace

// DnsQuery asks the servers Windows knows (with its own time limits) and hands
// over parsed records; they are written back as the wire's answer so that one
// parser serves both systems.
std::optional<std::vector<unsigned char>> querySrvRecords(const std::string& name) {
    // DnsQuery_UTF8 gives its names as UTF-8, in the narrow form of the record.
    DNS_RECORDA* records = nullptr;
    if (DnsQuery_UTF8(name.c_str(), DNS_TYPE_SRV, DNS_QUERY_STANDARD, nullptr,
                      &records, nullptr) != 0) {
        return std::nullopt;
    }
    std::vector<unsigned char> header;
    std::vector<unsigned char> body;
    unsigned count = 0;
    bool fits = putName(body, name);
    body.insert(body.end(), {0, 33, 0, 1}); // the question: SRV, IN
    for (const DNS_RECORDA* r = records; fits && r != nullptr; r = r->pNext) {
        if (r->wType != DNS_TYPE_SRV || r->Flags.S.Section != DnsSectionAnswer) {
            continue;
        }
        std::vector<unsigned char> data;
        put16(data, r->Data.SRV.wPriority);
        put16(data, r->Data.SRV.wWeight);
        put16(data, r->Data.SRV.wPort);
        fits = putName(data, r->Data.SRV.pNameTarget != nullptr ? r->Data.SRV.pNameTarget : "");
        body.insert(body.end(), {0xc0, 0x0c, 0, 33, 0, 1, 0, 0, 0, 0}); // the question's name
        put16(body, unsigned(data.size()));
        body.insert(body.end(), data.begin(), data.end());
        ++count;
    }
    DnsFree(records, DnsFreeRecordList);
    if (!fits || count > 0xffff) {
        return std::nullopt;
    }
    put16(header, 0);      // id
    put16(header, 0x8180); // a response, recursion wanted and available
    put16(header, 1);
    put16(header, count);
    put16(header, 0);
    put16(header, 0);
    header.insert(header.end(), body.begin(), body.end());
    return header;
}

} // namespace briefels
