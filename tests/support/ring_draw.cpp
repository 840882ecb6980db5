/*
 * Builds a fixed draw by rotating the list one place.
 */
#include "ring_draw.h"

namespace briefels::test {

void drawInARing(DeelnemerLijst& lijst) {
    for (std::size_t i = 0; i < lijst.size(); ++i) {
        // With three participants, index 2 takes (2+1)%3 = 0, the first. A single participant
        // draws themself, and for an empty list the loop never runs.
        const DEELNEMER& lot = lijst[(i + 1) % lijst.size()];
        lijst[i].getrokkenNaam = lot.naam;
        lijst[i].getrokkenEmail = lot.email;
    }
}

DeelnemerLijst janPietZoeInARing() {
    DeelnemerLijst lijst = {DEELNEMER("Jan", "jan@example.org"),
                            DEELNEMER("Piet", "piet@example.org"),
                            DEELNEMER("Zoë", "zoe@example.org")};
    drawInARing(lijst);
    return lijst;
}

} // namespace briefels::test
