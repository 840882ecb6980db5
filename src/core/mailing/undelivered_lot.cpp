/*
 * Picks out the lots a mailing did not plainly deliver and describes each one for the resend
 * window.
 */
#include "mailing/undelivered_lot.h"

#include "mailing/lot_mailing.h"

namespace briefels {

std::string UndeliveredLot::description() const {
    switch (result.state) {
    case MessageResult::State::sentNotLogged:
        return "verstuurd, maar niet gelogd";
    case MessageResult::State::notTried:
        return "niet geprobeerd";
    case MessageResult::State::sent:
    case MessageResult::State::failed:
        break;
    }
    // The server's reply is added in brackets unless it is empty or already part of the reason:
    // reason "Geweigerd" with reply "550 no" gives "Geweigerd (550 no)".
    return result.outcome.reply.empty() ||
                   result.reason.find(result.outcome.reply) != std::string::npos
               ? result.reason
               : result.reason + " (" + result.outcome.reply + ")";
}

std::vector<UndeliveredLot> undeliveredLots(const LotMailing& mailing,
                                            const std::vector<MessageResult>& results) {
    std::vector<UndeliveredLot> lots;
    for (std::size_t i = 0; i < results.size(); ++i) {
        // Every state but sent is kept, sentNotLogged and notTried included. Index i maps back to
        // the participant list through mailing.position.
        if (results[i].state != MessageResult::State::sent) {
            lots.push_back({mailing.position(i), results[i]});
        }
    }
    return lots;
}

} // namespace briefels
