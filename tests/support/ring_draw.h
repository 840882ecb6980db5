#pragma once

#include "participant.h"

namespace briefels::test {

// A known draw without the generator: every participant has drawn the next
// one in the list, the last one the first.
void drawInARing(DeelnemerLijst& lijst);

// Jan drew Piet, Piet drew Zoë, Zoë drew Jan.
DeelnemerLijst janPietZoeInARing();

} // namespace briefels::test
