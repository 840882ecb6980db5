/*
 * Builds the Dutch user-facing sentences about where the password is kept, about waiting for the
 * keyring, and about why a secret went into the settings file or could not be read. Each function
 * maps a SecretPlace, a KeptInFileNote::Kept or a KeyringStatus to one fixed text.
 */
#include "files/secret_texts.h"

namespace briefels {

std::string passwordPlaceText(SecretPlace place) {
    return place == SecretPlace::Keyring ? "Het wachtwoord staat in de sleutelbos van het systeem."
                                         : "Het wachtwoord staat versluierd in het .ini-bestand.";
}

std::string keyringWaitText() {
    return "Wachten op de sleutelbos van het systeem\u2026 Annuleren of Escape: niet langer "
           "wachten.";
}

std::string keptInFileText(const KeptInFileNote::Kept& kept) {
    // Any secret name other than passwordSecret is described as the sign-in with the provider.
    const std::string what =
        kept.name == passwordSecret ? "Het wachtwoord" : "De aanmelding bij de provider";
    std::string why;
    switch (kept.why) {
    case KeyringStatus::refused:
        why = "de sleutelbos van het systeem werd niet ontgrendeld";
        break;
    case KeyringStatus::givenUp:
        why = "er is niet op de sleutelbos van het systeem gewacht";
        break;
    // Covers noAnswer, along with any other status keep can hand to the note.
    default: // no answer in time, or an earlier call still without one
        why = "de sleutelbos van het systeem antwoordt niet";
        break;
    }
    return what + " staat versluierd in het .ini-bestand: " + why + ".";
}

std::string unreadPasswordText(KeyringStatus why) {
    switch (why) {
    case KeyringStatus::refused:
        return "De sleutelbos van het systeem werd niet ontgrendeld, dus het wachtwoord is niet "
               "gelezen";
    case KeyringStatus::noAnswer:
        return "De sleutelbos van het systeem antwoordt niet, dus het wachtwoord is niet gelezen";
    case KeyringStatus::givenUp:
        return "Er is niet op de sleutelbos van het systeem gewacht, dus het wachtwoord is niet "
               "gelezen";
    case KeyringStatus::none:
        return "Er is geen sleutelbos van het systeem om het wachtwoord uit te halen: vul het "
               "opnieuw in bij Instellingen > SMTP";
    // Reached when the keyring answered but gave an empty secret; readStoredPassword then passes
    // done here and gets the closing sentence.
    case KeyringStatus::done:
        break;
    }
    // A locked keyring whose prompt was cancelled reads as one without it.
    return "Het wachtwoord is niet uit de sleutelbos van het systeem te halen: ontgrendel die, "
           "of vul het wachtwoord opnieuw in bij Instellingen > SMTP";
}

} // namespace briefels
