#include "mail/smtp_configuration.h"

#include "files/settings.h"
#include "mail/smtp_client.h"

namespace briefels {

void configureSmtpClient(SmtpClient& client, const Settings& settings) {
    client.Host = settings.smtpServernaam;
    client.Port = settings.smtpPoort;
    if (settings.smtpInloggen) {
        client.AuthenticationType = SmtpAuthentication::atLogin;
        client.Username = settings.smtpGebruikersNaam;
        client.Password = settings.smtpWachtwoord;
    } else {
        client.AuthenticationType = SmtpAuthentication::atNone;
    }
}

} // namespace briefels
