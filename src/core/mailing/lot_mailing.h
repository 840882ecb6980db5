#pragma once

#include "mailing/mailing.h"
#include "participant.h"

#include <vector>

namespace briefels {

struct AppState;

// The lot messages of some participants of the list, each his or her own
// from the draw, logged as "GOED: Verzenden naar …" or "FOUT: …".
class LotMailing : public Mailing {
public:
    // Message i goes to the participant at list position positions[i].
    LotMailing(const AppState& state, std::vector<std::size_t> positions);

    std::size_t count() const override { return positions_.size(); }
    std::unique_ptr<IFILE> compose(std::size_t i, MailMessage& bericht) override;
    std::string sentEntry(std::size_t i) const override;
    std::string failedEntry(std::size_t i) const override;

    std::size_t position(std::size_t i) const { return positions_.at(i); }

protected:
    const DEELNEMER& deelnemer(std::size_t i) const;

private:
    const AppState& state_;
    const std::vector<std::size_t> positions_;
};

} // namespace briefels
