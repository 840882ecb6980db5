#pragma once

#include "mailing/mailing.h"

#include <cstddef>
#include <string>
#include <vector>

namespace briefels {

class LotMailing;

// A participant of the list whose lot message did not arrive, or whose
// arrival is not on record: what the resend window lists.
struct UndeliveredLot {
    std::size_t position = 0; // in the participant list
    MessageResult result;     // not tried, failed, or sent but not logged

    // Sent but not logged: never offered again, or it would arrive twice.
    bool offered() const { return result.state != MessageResult::State::sentNotLogged; }
    // "verstuurd, maar niet gelogd", "niet geprobeerd" or the reason of the failure.
    std::string description() const;
};

// The lots of the mailing that did not arrive or are not on record, in the
// mailing's order.
std::vector<UndeliveredLot> undeliveredLots(const LotMailing& mailing,
                                            const std::vector<MessageResult>& results);

} // namespace briefels
