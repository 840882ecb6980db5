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
// and changed only by the OK of the dialog that shows them.
struct Settings {
    std::string smtpServernaam;
    int smtpPoort = 0;
    std::string smtpAntwoordadres;
    bool smtpInloggen = false;
    std::string smtpGebruikersNaam;
    std::string smtpWachtwoord; // in clear in memory only
    bool debugLogging = false;
    BerichtInstellingen bericht;
    SecretPlace wachtwoordPlek = SecretPlace::SettingsFile; // where the password is kept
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
void loadSettings(AppState& state, SettingsLoadObserver& observer);

// Writes the Smtp section from the settings in memory; the password goes to
// the keyring where there is one (wachtwoordPlek says where it went).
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
