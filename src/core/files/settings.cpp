/*
 * Moves the program's settings between an INIFILE and the in-memory Settings, participant list and
 * message settings. loadSettings reads everything in one pass and never asks the keyring: a
 * password absent from the file is marked unread. readStoredPassword fetches it through
 * SecretStore only when a log-in needs it. The store functions each open the settings file, write
 * their sections into the INIFILE and end with one UpdateFile, so the sections written together
 * reach the file together. Participant data is length-checked before anything is written.
 */
#include "files/settings.h"

#include "app_state.h"
#include "draw/exclusions.h"
#include "exception.h"
#include "files/ini_file.h"
#include "files/secret_texts.h"
#include "oauth/oauth_provider.h"
#include "text_helpers.h"
#include "wish_list.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

namespace briefels {

namespace {

// Not a secret: it only keeps the password from being read at a glance.
constexpr char scramblingByte = 0x17;

// A std::string copy of passwordSecret, because SecretStore's calls take const std::string&.
const std::string passwordName(passwordSecret);

BerichtInstellingen readMessageSettings(const INIFILE& ini) {
    BerichtInstellingen bericht;
    bericht.onderwerp = ini.ReadString("Bericht", "Onderwerp", "");
    bericht.datum = ini.ReadString("Bericht", "Datum", "");
    bericht.bedrag = ini.ReadString("Bericht", "Bedrag", "");
    bericht.geenWensen = ini.ReadString("Bericht", "GeenWensen", std::string(standaardGeenWensen));
    return bericht;
}

// Checked before anything is written: a longer value would read back cut.
void checkParticipantLengths(const AppState& state) {
    // Each participant is checked in this order: name, address, then the joined wish line. Only
    // the first field that is too long is reported.
    const auto tooLong = [](std::size_t size) { return size > maxStoredValueLength; };
    for (std::size_t i = 0; i < state.deelnemerLijst.size(); ++i) {
        const DEELNEMER& deelnemer = state.deelnemerLijst[i];
        const char* what = nullptr;
        const char* verb = "kan";
        if (tooLong(deelnemer.naam.size())) {
            what = "de naam is";
        } else if (tooLong(deelnemer.email.size())) {
            what = "het e-mailadres is";
        } else if (!deelnemer.wensen.empty() && tooLong(wensenRegel(deelnemer.wensen).size())) {
            what = "de wensen zijn samen";
            verb = "kunnen";
        }
        if (what != nullptr) {
            // The count is 1-based: the participant at index 0 is reported as "Deelnemer 1".
            throw Exception("Deelnemer " + IntToStr(static_cast<long long>(i + 1)) + ": " + what +
                            " langer dan " + IntToStr(maxStoredValueLength) + " tekens en " +
                            verb + " niet worden opgeslagen");
        }
    }
}

// The section whole, in one edit: thousands of participants cost little
// more than writing their bytes.
void writeParticipants(INIFILE& ini, const AppState& state) {
    INIFILE::SectionLines lines;
    std::size_t size = 0;
    for (const DEELNEMER& deelnemer : state.deelnemerLijst) {
        // The 32 bytes per participant are an estimate for key names, '=' and line ends; wish
        // lines are not counted and may make the buffer grow.
        size += deelnemer.naam.size() + deelnemer.email.size() + 32;
    }
    lines.reserve(size);
    lines.add("Aantal", IntToStr(static_cast<long long>(state.deelnemerLijst.size())));
    // "Naam" and the index in decimal, made in place: thousands of keys.
    std::array<char, 32> key{};
    // Example: keyOf("Email", 12) writes "Email12" into key. The view stays valid only until the
    // next keyOf call, which rewrites the same buffer. 32 bytes hold the longest prefix, "Wensen",
    // plus any size_t in decimal.
    const auto keyOf = [&key](std::string_view prefix, std::size_t index) {
        std::copy(prefix.begin(), prefix.end(), key.begin());
        const auto end = std::to_chars(key.data() + prefix.size(), key.data() + key.size(), index).ptr;
        return std::string_view(key.data(), std::size_t(end - key.data()));
    };
    for (std::size_t i = 0; i < state.deelnemerLijst.size(); ++i) {
        const DEELNEMER& deelnemer = state.deelnemerLijst[i];
        // Keys are numbered from 0, with "Aantal" holding the count; a participant without wishes
        // gets no Wensen key at all.
        lines.add(keyOf("Naam", i), deelnemer.naam);
        lines.add(keyOf("Email", i), deelnemer.email);
        if (!deelnemer.wensen.empty()) {
            lines.add(keyOf("Wensen", i), wensenRegel(deelnemer.wensen));
        }
    }
    ini.WriteSection("Deelnemers", std::move(lines));
}

void writeMessageSettings(INIFILE& ini, const AppState& state) {
    const BerichtInstellingen& bericht = state.settings.bericht;
    ini.WriteString("Bericht", "Onderwerp", bericht.onderwerp);
    ini.WriteString("Bericht", "Datum", bericht.datum);
    ini.WriteString("Bericht", "Bedrag", bericht.bedrag);
    ini.WriteString("Bericht", "GeenWensen", bericht.geenWensen);
}

} // namespace

// XOR with a fixed byte is its own inverse, so the same call scrambles and unscrambles, and the
// length never changes.
std::string scramblePassword(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        c = char(c ^ scramblingByte);
    }
    return result;
}

void loadSettings(AppState& state, SettingsLoadObserver& observer) {
    const INIFILE ini(state.files.settingsFile());
    Settings& s = state.settings;

    s.smtpServernaam = ini.ReadString("Smtp", "Servernaam", "");
    s.smtpPoort = ini.ReadInteger("Smtp", "Poort", 25);
    s.smtpAntwoordadres = ini.ReadString("Smtp", "Antwoordadres", "");
    s.smtpInloggen = ini.ReadBool("Smtp", "Inloggen", false);
    s.smtpGebruikersNaam.clear();
    s.smtpWachtwoord.clear();
    s.wachtwoordGelezen = true;
    // Without log-in the password is neither read nor marked unread. That keeps
    // storedPasswordUnread false, so readStoredPassword never asks the keyring.
    if (s.smtpInloggen) {
        s.smtpGebruikersNaam = ini.ReadString("Smtp", "GebruikersNaam", "");
        // Not in the file: in the keyring, which is asked when a log-in needs it.
        std::optional<std::string> inFile = SecretStore::readFromFile(ini, passwordName);
        // No value in the file is taken to mean the keyring holds it; smtpWachtwoord stays empty
        // and wachtwoordGelezen false until readStoredPassword.
        s.wachtwoordPlek = inFile ? SecretPlace::SettingsFile : SecretPlace::Keyring;
        s.wachtwoordGelezen = inFile.has_value();
        s.smtpWachtwoord = std::move(inFile).value_or("");
    }
    s.smtpInloggenViaProvider = ini.ReadBool("Smtp", "InloggenViaProvider", false);
    s.smtpProvider = s.smtpInloggenViaProvider ? ini.ReadString("Smtp", "Provider", "") : "";
    state.oauthProviders = readOAuthProviders(ini, std::move(state.oauthProviders));
    s.debugLogging = ini.ReadBool("Debug", "Logging", false);
    observer.debugLoggingLoaded(s.debugLogging);
    s.bericht = readMessageSettings(ini);

    // Participants missing a name or an address are skipped. The count therefore reflects those
    // loaded, not "Aantal".
    for (const int i : ini.ReadIndexes("Deelnemers", "Aantal", "Naam")) {
        const std::string index = IntToStr(i);
        std::string naam = ini.ReadString("Deelnemers", "Naam" + index, "");
        std::string email = ini.ReadString("Deelnemers", "Email" + index, "");
        if (!naam.empty() && !email.empty()) {
            state.deelnemerLijst.emplace_back(std::move(naam), std::move(email));
            state.deelnemerLijst.back().wensen =
                wensenUit(ini.ReadString("Deelnemers", "Wensen" + index, ""));
            observer.participantLoaded(state.deelnemerLijst.back());
        }
    }
    state.deelnemersAantal = static_cast<int>(state.deelnemerLijst.size());
    state.uitsluitingen = readExclusions(ini);
}

void storeSmtpSettings(AppState& state) {
    Settings& s = state.settings;
    INIFILE ini(state.files.settingsFile());
    // Read before the writes below, so it reflects the file as it was, not the new choice.
    const bool loggedInBefore = ini.ReadBool("Smtp", "Inloggen", false);
    ini.WriteString("Smtp", "Servernaam", s.smtpServernaam);
    ini.WriteInteger("Smtp", "Poort", s.smtpPoort);
    ini.WriteString("Smtp", "Antwoordadres", s.smtpAntwoordadres);
    ini.WriteBool("Smtp", "Inloggen", s.smtpInloggen);
    ini.WriteString("Smtp", "GebruikersNaam", s.smtpGebruikersNaam);
    // Only where the choice was ever made: other files keep their keys as they are.
    if (s.smtpInloggenViaProvider || ini.ReadBool("Smtp", "InloggenViaProvider", false)) {
        ini.WriteBool("Smtp", "InloggenViaProvider", s.smtpInloggenViaProvider);
        ini.WriteString("Smtp", "Provider", s.smtpProvider);
    }
    const bool unread = storedPasswordUnread(s);
    SecretPlace place = s.wachtwoordPlek; // an unread password stays where it is
    // Logging in with a read password: keep it, in the keyring or the file. Logging in with it
    // unread: leave it where it is. No longer logging in where the file did before: keep is called
    // with smtpWachtwoord, and an empty one removes the keyring entry.
    if (s.smtpInloggen ? !unread : loggedInBefore) {
        place = SecretStore(ini.FileName()).keep(ini, passwordName, s.smtpWachtwoord);
    } else if (!s.smtpInloggen) {
        // Settings that did not log in keep no password in the keyring.
        ini.WriteString("Smtp", passwordName, "");
    }
    ini.UpdateFile();
    // The in-memory place and read flag change only after UpdateFile has returned.
    s.wachtwoordPlek = place;
    s.wachtwoordGelezen = !unread;
}

bool storedPasswordUnread(const Settings& settings) {
    // An unread password is one that log-in needs, that was not marked read, and that has no text
    // in memory.
    return settings.smtpInloggen && !settings.wachtwoordGelezen && settings.smtpWachtwoord.empty();
}

void readStoredPassword(AppState& state) {
    Settings& s = state.settings;
    if (!storedPasswordUnread(s)) {
        return;
    }
    const INIFILE ini(state.files.settingsFile());
    StoredSecret stored = SecretStore(ini.FileName()).read(ini, passwordName);
    // Either the file held nothing and the keyring answered without a secret, or the keyring did
    // not answer with done; unreadPasswordText turns the status into the reason.
    if (stored.secret.empty()) {
        throw Exception(unreadPasswordText(stored.keyring));
    }
    s.smtpWachtwoord = std::move(stored.secret);
    s.wachtwoordPlek = stored.place;
    s.wachtwoordGelezen = true;
}

void storeParticipants(const AppState& state) {
    checkParticipantLengths(state);
    INIFILE ini(state.files.settingsFile());
    writeParticipants(ini, state);
    ini.UpdateFile();
}

void storeMessageSettings(const AppState& state) {
    INIFILE ini(state.files.settingsFile());
    writeMessageSettings(ini, state);
    ini.UpdateFile();
}

// Both sections go into the same INIFILE before the single UpdateFile.
void storeWishLists(const AppState& state) {
    checkParticipantLengths(state);
    INIFILE ini(state.files.settingsFile());
    writeParticipants(ini, state);
    writeMessageSettings(ini, state);
    ini.UpdateFile();
}

} // namespace briefels
