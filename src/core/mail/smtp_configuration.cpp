/*
 * Copies the server name, port and the given limits from the settings into a fresh SmtpConfig for
 * one session.
 */
#include "mail/smtp_configuration.h"

#include "files/settings.h"

namespace briefels {

SmtpConfig smtpConfig(const Settings& settings, const SmtpLimits& limits) {
    SmtpConfig config;
    config.host = settings.smtpServernaam;
    config.port = settings.smtpPoort;
    config.limits = limits;
    // Without log-in, logIn and credentials stay at SmtpConfig's defaults.
    if (settings.smtpInloggen) {
        config.logIn = SmtpLogIn::Password;
        config.credentials.userName = settings.smtpGebruikersNaam;
        config.credentials.secret = WipedText(settings.smtpWachtwoord);
    }
    return config;
}

} // namespace briefels
