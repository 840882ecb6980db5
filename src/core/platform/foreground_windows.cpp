/*
 * Passes a positive process id to AllowSetForegroundWindow; any other value passes ASFW_ANY.
 */
#include "platform/foreground.h"

#include <windows.h>

namespace briefels {

void allowToComeForward(std::int64_t process) {
    ::AllowSetForegroundWindow(process > 0 ? DWORD(process) : ASFW_ANY);
}

} // namespace briefels
