#pragma once

#include <string_view>

namespace briefels {

// Whether Windows takes the last element of this UTF-8 path for a device
// rather than a file: CON, PRN, AUX, NUL, COM0…COM9, LPT0…LPT9 (also with ¹²³),
// CONIN$ and CONOUT$, whatever the case, with any extension or trailing spaces
// ("nul.txt", "COM1 .ini"). Opening one could touch a serial port or a console.
bool isWindowsDeviceName(std::string_view path);

} // namespace briefels
