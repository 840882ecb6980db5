#include "platform/foreground.h"

namespace briefels {

void allowToComeForward(std::int64_t /*process*/) {}

} // namespace briefels
