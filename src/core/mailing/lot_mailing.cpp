/*
 * Maps each message number to a participant through positions_ and reads that participant from the
 * live list in state_ on every call, so list changes made since construction show. Both at() calls
 * throw on an index out of range.
 */
#include "mailing/lot_mailing.h"

#include "app_state.h"
#include "mailing/lot_message.h"

#include <utility>

namespace briefels {

LotMailing::LotMailing(const AppState& state, std::vector<std::size_t> positions)
    : state_(state), positions_(std::move(positions)) {}

const DEELNEMER& LotMailing::deelnemer(std::size_t i) const {
    return state_.deelnemerLijst.at(position(i));
}

std::unique_ptr<IFILE> LotMailing::compose(std::size_t i, MailMessage& bericht) {
    return composeLotMessage(bericht, deelnemer(i), state_);
}

std::string LotMailing::sentEntry(std::size_t i) const {
    return "GOED: Verzenden naar " + naamEnAdres(deelnemer(i));
}

std::string LotMailing::failedEntry(std::size_t i) const {
    return "FOUT: Verzenden naar " + naamEnAdres(deelnemer(i));
}

} // namespace briefels
