#include "ring_draw.h"

namespace briefels::test {

void drawInARing(DeelnemerLijst& lijst) {
    for (std::size_t i = 0; i < lijst.size(); ++i) {
        const DEELNEMER& lot = lijst[(i + 1) % lijst.size()];
        lijst[i].getrokkenNaam = lot.naam;
        lijst[i].getrokkenEmail = lot.email;
    }
}

} // namespace briefels::test
