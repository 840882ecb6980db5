/*
 * Builds the SMTP dialog's test message into a reused MailMessage. The recipient address comes in
 * apart from the reply address, so the caller can address the message exactly as typed while the
 * sender and the body use the trimmed reply address.
 */
#include "mailing/smtp_test_message.h"

#include "text_helpers.h"

namespace briefels {

void composeSmtpTestMessage(MailMessage& bericht, const std::string& server, int port,
                            const std::string& reply, const std::string& recipient) {
    bericht.Clear();
    bericht.From.SetText("Test Sint <" + reply + ">");
    MailAddress& to = bericht.Recipients.Add();
    to.Address = recipient;
    to.Name = "SMTP test";
    bericht.Subject = "Testbericht";
    bericht.Body = {
        "Dit is een testbericht van het Briefels programma.",
        "Het bericht is verzonden via SMTP server " + server,
        "De gebruikte TCP/IP poort " + IntToStr(port),
        "Het gebruikte e-mail adres is " + reply + " zowel voor de ",
        "geaddresseerde, als voor de verzender.",
        "",
        "Als dit bericht normaal aankomt, dan zijn de SMTP instellingen",
        "zo ingesteld, dat het programma Briefels goed kan werken.",
    };
}

} // namespace briefels
