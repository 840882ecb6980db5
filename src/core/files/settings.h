#pragma once

#include "files/secret_store.h"
#include "participant.h"

#include <string>
#include <string_view>

namespace briefels {

struct AppState;

inline constexpr std::string_view standaardOnderwerp = "Jouw briefel van Sint";
inline constexpr std::string_view standaardGeenWensen = "Geen verlanglijstje opgegeven.";

// The lot message's own settings, section [Bericht]. What a setting leaves
// out fills in nothing.
struct BerichtInstellingen {
    std::string onderwerp;                       // empty: standaardOnderwerp
    std::string datum;                           // {datum}
    std::string bedrag;                          // {bedrag}
    std::string geenWensen{standaardGeenWensen}; // {wensen} of a participant without a list
};

// The settings in memory: one copy for the whole run, loaded once at start-up
// and changed only by the OK of the dialog that shows them, and by the stored
// password once it is read.
struct Settings {
    std::string smtpServernaam;
    int smtpPoort = 0;
    std::string smtpAntwoordadres;
    bool smtpInloggen = false;
    std::string smtpGebruikersNaam;
    std::string smtpWachtwoord; // in clear in memory only, once read
    bool debugLogging = false;
    BerichtInstellingen bericht;
    SecretPlace wachtwoordPlek = SecretPlace::SettingsFile; // where the password is kept
    // False while the stored password waits unread in the keyring: an empty
    // smtpWachtwoord then stands for it. It is read when a log-in needs it
    // (readStoredPassword), not with the settings.
    bool wachtwoordGelezen = true;
    // Log-in through the provider's website (OAuth2) instead of a password;
    // the account is the reply address.
    bool smtpInloggenViaProvider = false;
    std::string smtpProvider{}; // the provider's id then; empty for a server of none
};

// Lets the main window do its own work at two moments of the loading.
class SettingsLoadObserver {
public:
    virtual ~SettingsLoadObserver() = default;
    // Right after the diagnostic switch has been read, before any participant.
    virtual void debugLoggingLoaded(bool debugLogging) = 0;
    // Right after a participant has been appended to the participant list.
    virtual void participantLoaded(const DEELNEMER& deelnemer) = 0;
};

// Reads the settings file into the settings in memory (the providers' sign-in
// registrations included) and appends the stored
// participants, each with his or her wish list (Wensen<i>), to the (empty)
// participant list; sets the participant count and reads the exclusions.
// The keyring is not asked: a password kept there stays unread.
void loadSettings(AppState& state, SettingsLoadObserver& observer);

// The settings log in with the stored password, still unread in the keyring.
bool storedPasswordUnread(const Settings& settings);

// Reads the stored password from the keyring when it is still unread. Throws
// Exception, saying why, when the keyring gives none: locked, silent, given
// up, or without it.
void readStoredPassword(AppState& state);

// Writes the Smtp section from the settings in memory; the password goes to
// the keyring where one takes it (wachtwoordPlek says where it went). An
// unread password stays where it is; the keyring is asked to remove one only
// where the file logged in before.
void storeSmtpSettings(AppState& state);

// Rebuilds the Deelnemers section from the participant list, wish lists
// included.
void storeParticipants(const AppState& state);

// Writes the Bericht section from the settings in memory.
void storeMessageSettings(const AppState& state);

// Writes the participants with their wish lists and the Bericht section in
// one replace of the file, so neither is stored without the other.
void storeWishLists(const AppState& state);

// Turns the clear password into its stored form and back.
std::string scramblePassword(std::string_view text);

} // namespace briefels
