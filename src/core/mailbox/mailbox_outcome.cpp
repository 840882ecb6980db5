/*
 * Maps each MailboxFailure to a Dutch sentence for the user. Only the failure field is read; the
 * server's reply text in the outcome is not added.
 */
#include "mailbox/mailbox_outcome.h"

namespace briefels {

std::string mailboxFailureReason(const MailboxOutcome& outcome) {
    // Every enumerator has its own case and no default, so a compiler that warns on unhandled enum
    // values will flag a new failure left without a sentence.
    switch (outcome.failure) {
    // An empty string for none, the same as for a session that did not stop.
    case MailboxFailure::none:
        return {};
    case MailboxFailure::invalidServer:
        return "De naam of de poort van de server voor inkomende mail is ongeldig";
    case MailboxFailure::setup:
        return "De verbinding kan niet worden ingesteld";
    case MailboxFailure::unknownServer:
        return "De server voor inkomende mail is onbekend";
    case MailboxFailure::unreachable:
        return "De server voor inkomende mail is niet bereikbaar";
    case MailboxFailure::connectTimeout:
        return "De server voor inkomende mail reageert niet op de verbinding";
    case MailboxFailure::noAnswer:
        return "De server voor inkomende mail antwoordt niet";
    case MailboxFailure::connectionLost:
        return "De server voor inkomende mail heeft de verbinding verbroken";
    case MailboxFailure::serverRefused:
        return "De server voor inkomende mail weigert het verzoek";
    case MailboxFailure::tlsFailed:
        return "Er kon geen beveiligde verbinding worden gemaakt";
    case MailboxFailure::certificate:
        return "Het certificaat van de server is niet te vertrouwen";
    case MailboxFailure::noLogIn:
        return "De server biedt geen manier van inloggen die Briefels kent";
    case MailboxFailure::logInRefused:
        return "De server weigert de gebruikersnaam of het wachtwoord";
    case MailboxFailure::unclearReply:
        return "De server gaf een onduidelijk antwoord";
    case MailboxFailure::noSentFolder:
        return "Briefels vindt de map Verzonden niet";
    case MailboxFailure::noTrashFolder:
        return "Briefels vindt de map Prullenbak niet";
    case MailboxFailure::noExpunge:
        return "De server kan geen losse berichten definitief verwijderen";
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer; it gives
    // the same empty string as none.
    return {};
}

} // namespace briefels
