/*
 * Builds the Dutch texts shown to guide the user: participant counts, the note after a draw, and
 * the question about addresses that cannot be sent. doubtfulAddressesQuestion walks the whole list
 * once, counting every address isUnsendableAddress rejects but naming only the first few.
 */
#include "guidance_texts.h"

#include "mail/address_check.h"

namespace briefels {

namespace {

// More names would make the question taller than a screen.
constexpr std::size_t namesShown = 10;

} // namespace

std::string participantCountText(std::size_t count) {
    // Only a count of exactly 1 is singular: 0 gives "0 deelnemers".
    return std::to_string(count) + (count == 1 ? " deelnemer" : " deelnemers");
}

std::string drawReadyText(std::size_t participants) {
    return std::to_string(participants) + " briefels getrokken, klaar om te versturen";
}

std::string doubtfulAddressesQuestion(const DeelnemerLijst& lijst) {
    std::string names;
    std::size_t doubtful = 0;
    for (const DEELNEMER& deelnemer : lijst) {
        if (!isUnsendableAddress(deelnemer.email)) {
            continue;
        }
        // Every doubtful address is counted, but only the first namesShown are named. For example,
        // 13 give ten lines plus "en nog 3".
        if (++doubtful <= namesShown) {
            names += naamEnAdres(deelnemer) + "\n";
        }
    }
    if (doubtful == 0) {
        // An empty result tells the caller there is nothing to ask.
        return {};
    }
    if (doubtful > namesShown) {
        names += std::string("en nog ") + std::to_string(doubtful - namesShown) + "\n";
    }
    const std::string heading = doubtful == 1
                                    ? "Naar dit e-mailadres kan Briefels niets versturen:\n\n"
                                    : "Naar deze e-mailadressen kan Briefels niets versturen:\n\n";
    return heading + names + "\nToch zo opslaan?";
}

std::string unsendableAddressHint() {
    return "Naar dit adres kan Briefels niets versturen: het hoort één e-mailadres te "
           "zijn, zoals jan@example.org, zonder naam, spaties of punthaken";
}

} // namespace briefels
