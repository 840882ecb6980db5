/*
 * Turns an SmtpOutcome into Dutch text for the user and the log. failureReason picks a sentence by
 * failure kind, but a message too large for the server overrides the kind, and a refused recipient
 * is told apart by the enhanced status in the reply. failureDetails and logReason both start from
 * failureReason. statusOf keeps only the code and the enhanced status, so the server's own words
 * never reach the log line.
 */
#include "mail/smtp_outcome.h"

#include <cctype>
#include <string_view>

namespace briefels {

namespace {

// Each next step names the settings screen where the user can correct the server, the log-in or an
// address.
constexpr std::string_view checkServer = "Controleer de servernaam en poort in Instellingen > SMTP";
constexpr std::string_view checkLogIn =
    "Controleer de gebruikersnaam en het wachtwoord in Instellingen > SMTP";
constexpr std::string_view checkAddress = "Controleer het adres in Instellingen > Deelnemers";

// "550 5.1.1" of "550 5.1.1 <jan@example.org>: Recipient address rejected":
// the code and the enhanced status, when the reply has them.
std::string statusOf(const std::string& reply) {
    std::size_t end = 0;
    int fields = 0;
    while (fields < 2 && end < reply.size()) {
        std::size_t next = end;
        while (next < reply.size() &&
               (std::isdigit(static_cast<unsigned char>(reply[next])) || reply[next] == '.')) {
            ++next;
        }
        // A field must not be empty and must end at a blank, a dash or the end of the reply. So
        // "550 Mailbox full" yields "550", and a reply that does not start with a digit yields an
        // empty status.
        if (next == end || (next < reply.size() && reply[next] != ' ' && reply[next] != '-')) {
            break;
        }
        end = next;
        ++fields;
        // Steps over the separator so the next field starts after it; a bare "250" leaves end at 3
        // and ends the loop.
        if (end < reply.size()) {
            ++end;
        }
    }
    std::string status = reply.substr(0, end);
    while (!status.empty() && (status.back() == ' ' || status.back() == '-')) {
        status.pop_back();
    }
    return status;
}

// The refusal of a recipient in words, by its enhanced status where it has one.
std::string recipientReason(const std::string& status) {
    // An empty or code-only status matches neither suffix and gets the general refusal.
    if (status.ends_with(".1.1")) {
        return "Onbekende ontvanger";
    }
    if (status.ends_with(".2.2")) {
        return "Het postvak van de ontvanger is vol";
    }
    return "De server weigert de ontvanger";
}

// 552 to MAIL FROM with SIZE or to the message, or the enhanced status
// X.3.4: the message is larger than the server takes.
bool tooLarge(const SmtpOutcome& outcome) {
    // Only the sender and message stages count, so a 552 to a recipient stays a refused recipient.
    const bool refusedMessage = outcome.failure == SmtpFailure::senderRefused ||
                                outcome.failure == SmtpFailure::messageRefused;
    const std::string status = statusOf(outcome.reply);
    return refusedMessage && (status.starts_with("552") || status.ends_with(".3.4"));
}

} // namespace

// Any failure before connecting counts, except none and the three that come from checking the
// message and its addresses before the server is contacted.
bool SmtpOutcome::connectionFailed() const {
    return !connected && failure != SmtpFailure::none && failure != SmtpFailure::invalidMessage &&
           failure != SmtpFailure::invalidAddress && failure != SmtpFailure::invalidSender;
}

std::string failureReason(const SmtpOutcome& outcome) {
    // Checked before the switch, so that "552 5.3.4" after MAIL FROM gets the size sentence
    // instead of the sender refusal.
    if (tooLarge(outcome)) {
        return "Het bericht is te groot voor de server";
    }
    switch (outcome.failure) {
    case SmtpFailure::none:
        return {};
    case SmtpFailure::invalidServer:
        return "De servernaam of de poort is ongeldig";
    case SmtpFailure::setup:
        return "De verbinding kan niet worden ingesteld";
    case SmtpFailure::unknownServer:
        return "De server is onbekend";
    case SmtpFailure::unreachable:
        return "De server is niet bereikbaar";
    case SmtpFailure::connectTimeout:
        return "De server reageert niet op de verbinding";
    case SmtpFailure::serverRefused:
        return "De server weigert de verbinding";
    case SmtpFailure::noAnswer:
        return "De server antwoordt niet";
    case SmtpFailure::connectionLost:
        return "De server heeft de verbinding verbroken";
    case SmtpFailure::tlsRefused:
        return "De server weigert een beveiligde verbinding";
    case SmtpFailure::tlsFailed:
        return "De beveiligde verbinding is mislukt";
    case SmtpFailure::certificate:
        return "Het certificaat van de server is niet te vertrouwen";
    case SmtpFailure::noTlsForLogIn:
        return "Inloggen kan alleen over een beveiligde verbinding en de server biedt die niet aan";
    case SmtpFailure::noLogInOffered:
        return "De server biedt geen inloggen aan";
    case SmtpFailure::logInRefused:
        return "De server weigert de gebruikersnaam of het wachtwoord";
    case SmtpFailure::unclearReply:
        return "De server antwoordt onduidelijk";
    case SmtpFailure::noSmtpUtf8:
        return "De server kan dit adres niet aannemen (geen SMTPUTF8)";
    case SmtpFailure::invalidMessage:
        return "Het bericht bevat een ongeldig adres of teken";
    case SmtpFailure::invalidAddress:
        return "Het e-mailadres is ongeldig";
    case SmtpFailure::invalidSender:
        return "Het antwoordadres is ongeldig";
    case SmtpFailure::senderRefused:
        return "De server weigert het antwoordadres als afzender";
    case SmtpFailure::recipientRefused:
        // Only this case reads the reply, to tell an unknown mailbox (X.1.1) or a full one (X.2.2)
        // from other refusals.
        return recipientReason(statusOf(outcome.reply));
    case SmtpFailure::messageRefused:
        return "De server weigert het bericht";
    case SmtpFailure::signInNeeded:
        return "Opnieuw inloggen via de website van de provider is nodig";
    case SmtpFailure::noAccessToken:
        return "Briefels kreeg geen toegang van de provider";
    }
    return {};
}

std::string nextStep(const SmtpOutcome& outcome) {
    switch (outcome.failure) {
    case SmtpFailure::invalidServer:
    case SmtpFailure::unknownServer:
    case SmtpFailure::unreachable:
    case SmtpFailure::connectTimeout:
    case SmtpFailure::tlsRefused:
    case SmtpFailure::tlsFailed:
    case SmtpFailure::certificate:
        return std::string(checkServer);
    case SmtpFailure::logInRefused:
        return std::string(checkLogIn);
    case SmtpFailure::noSmtpUtf8:
    case SmtpFailure::invalidMessage:
    case SmtpFailure::invalidAddress:
    case SmtpFailure::recipientRefused:
        return std::string(checkAddress);
    case SmtpFailure::senderRefused:
    case SmtpFailure::invalidSender:
        // A size refusal is not the reply address's fault, so it gets no step; tooLarge is false
        // for invalidSender, so that failure gets the step.
        return tooLarge(outcome) ? std::string()
                                 : "Controleer het antwoordadres in Instellingen > SMTP";
    default:
        return {};
    }
}

std::string failureDetails(const SmtpOutcome& outcome) {
    std::string details = failureReason(outcome);
    // TLS failures and a message that cannot be built carry the library's words, the
    // sign-in its own.
    const bool fromServer = outcome.failure != SmtpFailure::certificate &&
                            outcome.failure != SmtpFailure::tlsFailed &&
                            outcome.failure != SmtpFailure::invalidMessage &&
                            outcome.failure != SmtpFailure::signInNeeded &&
                            outcome.failure != SmtpFailure::noAccessToken;
    // The label depends on fromServer; an empty reply adds nothing.
    if (!outcome.reply.empty()) {
        details += (fromServer ? "\nAntwoord van de server: " : "\nMelding: ") + outcome.reply;
    }
    if (outcome.mayHaveBeenTaken) {
        details += "\nDe server kan het bericht toch hebben aangenomen.";
    }
    const std::string step = nextStep(outcome);
    if (!step.empty()) {
        details += "\n" + step;
    }
    return details;
}

std::string logReason(const SmtpOutcome& outcome) {
    const std::string status = outcome.replyCode != 0 ? statusOf(outcome.reply) : std::string();
    const std::string reason = failureReason(outcome);
    return status.empty() ? reason : status + " " + reason;
}

} // namespace briefels
