#pragma once

#include <cstdint>

namespace briefels {

// Windows lets a program bring its window to the front only when the program
// in front allows it; this one allows the process (any, when 0). Nothing on
// Linux, where the window manager decides.
void allowToComeForward(std::int64_t process);

} // namespace briefels
