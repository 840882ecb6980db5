/*
 * Queries SRV records with a private resolver state from res_ninit, so the time limits set here
 * stay local to this call. The raw reply is returned, cut to its length.
 */
#include "platform/srv_query.h"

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
    // NS_MAXMSG is the largest size a DNS message can have, so the buffer can take any reply.
    std::vector<unsigned char> answer(NS_MAXMSG);
    const int length = res_nquery(&resolver, name.c_str(), ns_c_in, ns_t_srv, answer.data(),
                                  static_cast<int>(answer.size()));
    res_nclose(&resolver);
    // res_nquery returns -1 on failure; a length above the buffer's size is refused as well, since
    // only the buffer's bytes were received.
    if (length <= 0 || length > static_cast<int>(answer.size())) {
        return std::nullopt;
    }
    answer.resize(static_cast<std::size_t>(length));
    return answer;
}

} // namespace briefels
