#pragma once

namespace briefels {

// A core dump would hold the mail password in clear; debuggers need none.
// Linux: the limit for core files goes to zero. Windows writes no dump of a
// crashed program unless the machine's administrator asked for one (Windows
// Error Reporting's LocalDumps): there is nothing to switch off.
void switchOffCoreDumps();

} // namespace briefels
