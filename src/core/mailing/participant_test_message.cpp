/*
 * Builds one participant's test message into the MailMessage that is reused from message to
 * message. The sender is "Test Sint" at the reply address, the participant is added as recipient
 * with name and address, and the subject is fixed. The body greets the participant by name.
 */
#include "mailing/participant_test_message.h"

namespace briefels {

void composeParticipantTestMessage(MailMessage& bericht, const DEELNEMER& deelnemer,
                                   const std::string& antwoordadres) {
    bericht.Clear();
    bericht.From.SetText("Test Sint <" + antwoordadres + ">");
    MailAddress& recipient = bericht.Recipients.Add();
    recipient.Address = deelnemer.email;
    recipient.Name = deelnemer.naam;
    bericht.Subject = "Testbericht";
    bericht.Body = {
        "Beste " + deelnemer.naam + ",",
        "",
        "Dit is een testbericht van het Briefels programma.",
        "Wees zo goed om dit bericht te beantwoorden, zodat Sint zeker weet",
        "dat een later gestuurd briefel ook aan zal komen.",
        "",
        "Sint",
    };
}

} // namespace briefels
