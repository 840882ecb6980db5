/*
 * Sets the core file size limit, soft and hard, to zero.
 */
#include "platform/core_dumps.h"

#include <sys/resource.h>

namespace briefels {

void switchOffCoreDumps() {
    const rlimit noCoreDumps{0, 0};
    setrlimit(RLIMIT_CORE, &noCoreDumps);
}

} // namespace briefels
