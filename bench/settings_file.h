#pragma once

#include <fstream>
#include <string>

namespace briefels::bench {

// A settings file with complete SMTP settings and the given number of
// participants, so the program starts without a reminder.
inline void writeSettingsFile(const std::string& path, int participants) {
    std::ofstream ini(path, std::ios::binary);
    ini << "[Smtp]\r\nServernaam=mail.example.org\r\nPoort=587\r\n"
           "Antwoordadres=sint@example.org\r\nInloggen=0\r\n"
        << "[Deelnemers]\r\nAantal=" << participants << "\r\n";
    for (int i = 0; i < participants; ++i) {
        ini << "Naam" << i << "=Deelnemer " << i << "\r\nEmail" << i << "=deelnemer" << i
            << "@example.org\r\n";
    }
}

} // namespace briefels::bench
