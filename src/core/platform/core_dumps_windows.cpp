#include "platform/core_dumps.h"

namespace briefels {

void switchOffCoreDumps() {}

} // namespace briefels
