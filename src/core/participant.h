#pragma once

#include "wish_list.h"

#include <string>
#include <utility>
#include <vector>

namespace briefels {

// A participant: who takes part and, after a draw, whom he or she drew.
struct DEELNEMER {
    DEELNEMER(std::string naam_, std::string email_)
        : naam(std::move(naam_)), email(std::move(email_)) {}

    std::string naam;
    std::string email;
    std::string getrokkenNaam;
    std::string getrokkenEmail;
    Verlanglijstje wensen; // reaches only whoever draws this participant
};

// "Jan <jan@example.org>": how the log and the questions name a participant.
inline std::string naamEnAdres(const DEELNEMER& deelnemer) {
    return deelnemer.naam + " <" + deelnemer.email + ">";
}

// Held by value: copying a list copies every record.
using DeelnemerLijst = std::vector<DEELNEMER>;

// A draw needs at least this many participants.
inline constexpr std::size_t minimumDeelnemers = 3;

// The program is for a family up to an office: the import and the editor take
// no more participants than this, and the draw refuses a longer list.
inline constexpr std::size_t maxDeelnemers = 10'000;

} // namespace briefels
