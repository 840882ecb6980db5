#pragma once

#include <string>

namespace briefels {

// The settings in memory: one copy for the whole run, loaded once at start-up
// and changed only by the SMTP settings dialog's OK.
struct Settings {
    std::string smtpServernaam;
    int smtpPoort = 0;
    std::string smtpAntwoordadres;
    bool smtpInloggen = false;
    std::string smtpGebruikersNaam;
    std::string smtpWachtwoord; // in clear in memory only
    bool debugLogging = false;
};

} // namespace briefels
