#include "lookup/srv_lookup.h"

#include <algorithm>
#include <array>

#include <arpa/nameser.h>
#include <netinet/in.h>
#include <resolv.h>

namespace briefels {

namespace {

// Two seconds for each server the system names, one try each.
constexpr int secondsPerTry = 2;
constexpr int tries = 1;

} // namespace

std::optional<std::vector<unsigned char>> querySrvRecords(const std::string& name) {
    struct __res_state resolver {};
    if (res_ninit(&resolver) != 0) {
        return std::nullopt;
    }
    resolver.retrans = secondsPerTry;
    resolver.retry = tries;
    std::vector<unsigned char> answer(NS_MAXMSG);
    const int length = res_nquery(&resolver, name.c_str(), ns_c_in, ns_t_srv, answer.data(),
                                  static_cast<int>(answer.size()));
    res_nclose(&resolver);
    if (length <= 0 || length > static_cast<int>(answer.size())) {
        return std::nullopt;
    }
    answer.resize(static_cast<std::size_t>(length));
    return answer;
}

std::vector<SrvTarget> parseSrvAnswer(const std::vector<unsigned char>& answer) {
    ns_msg message{};
    if (ns_initparse(answer.data(), static_cast<int>(answer.size()), &message) != 0 ||
        ns_msg_getflag(message, ns_f_rcode) != ns_r_noerror) {
        return {};
    }
    std::vector<SrvTarget> targets;
    const int count = ns_msg_count(message, ns_s_an);
    for (int i = 0; i < count; ++i) {
        ns_rr record{};
        if (ns_parserr(&message, ns_s_an, i, &record) != 0) {
            return {};
        }
        if (ns_rr_type(record) != ns_t_srv || ns_rr_class(record) != ns_c_in) {
            continue; // a CNAME on the way, for one
        }
        const unsigned char* data = ns_rr_rdata(record);
        if (ns_rr_rdlen(record) < 7) {
            return {};
        }
        std::array<char, NS_MAXDNAME> host{};
        if (dn_expand(ns_msg_base(message), ns_msg_end(message), data + 6, host.data(),
                      static_cast<int>(host.size())) < 0) {
            return {};
        }
        const std::string name(host.data());
        if (name.empty() || name == ".") {
            return {};
        }
        targets.push_back({name, static_cast<int>(ns_get16(data + 4)), static_cast<int>(ns_get16(data)),
                           static_cast<int>(ns_get16(data + 2))});
    }
    std::stable_sort(targets.begin(), targets.end(), [](const SrvTarget& a, const SrvTarget& b) {
        return a.priority != b.priority ? a.priority < b.priority : a.weight > b.weight;
    });
    return targets;
}

std::optional<SrvTarget> submissionServer(const std::string& domain, const SrvResolver& resolver) {
    const std::optional<std::vector<unsigned char>> answer =
        resolver("_submission._tcp." + domain);
    if (!answer) {
        return std::nullopt;
    }
    const std::vector<SrvTarget> targets = parseSrvAnswer(*answer);
    if (targets.empty() || targets.front().port == 0) {
        return std::nullopt;
    }
    return targets.front();
}

} // namespace briefels
