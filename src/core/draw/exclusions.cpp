/*
 * Keeps the list of excluded couples: helpers for the pair editor, an append that refuses
 * duplicates either way round, and reading and writing the Uitsluitingen section of the settings
 * file, where pairs are stored as an Aantal key plus NaamN and PartnerN keys.
 */
#include "draw/exclusions.h"

#include "app_state.h"
#include "exception.h"
#include "files/ini_file.h"
#include "text_helpers.h"

#include <algorithm>
#include <unordered_set>

namespace briefels {

namespace {

const std::string section = "Uitsluitingen";

} // namespace

std::vector<std::string> participantNames(const DeelnemerLijst& lijst) {
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (const DEELNEMER& deelnemer : lijst) {
        // insert reports whether the name was new, so a repeated name keeps only its first place.
        if (seen.insert(deelnemer.naam).second) {
            names.push_back(deelnemer.naam);
        }
    }
    return names;
}

bool isParticipantName(const DeelnemerLijst& lijst, const std::string& naam) {
    return std::any_of(lijst.begin(), lijst.end(),
                       [&](const DEELNEMER& deelnemer) { return deelnemer.naam == naam; });
}

void addExclusion(UitsluitingLijst& lijst, const UITSLUITING& paar) {
    if (paar.naam == paar.partner) {
        throw Exception("Kies twee verschillende deelnemers");
    }
    // A pair matches an existing one in either order: Ann–Bob is refused when Bob–Ann is stored.
    const bool present = std::any_of(lijst.begin(), lijst.end(), [&](const UITSLUITING& p) {
        return (p.naam == paar.naam && p.partner == paar.partner) ||
               (p.naam == paar.partner && p.partner == paar.naam);
    });
    if (present) {
        throw Exception("Deze uitsluiting staat er al");
    }
    lijst.push_back(paar);
}

UitsluitingLijst readExclusions(const INIFILE& ini) {
    UitsluitingLijst lijst;
    for (const int i : ini.ReadIndexes(section, "Aantal", "Naam")) {
        const std::string index = IntToStr(i);
        std::string naam = ini.ReadString(section, "Naam" + index, "");
        std::string partner = ini.ReadString(section, "Partner" + index, "");
        if (!naam.empty() && !partner.empty()) {
            lijst.push_back({std::move(naam), std::move(partner)});
        }
    }
    return lijst;
}

void storeExclusions(const AppState& state) {
    INIFILE ini(state.files.settingsFile());
    // The section is erased first so that pairs removed in memory, and keys left by a longer list,
    // do not survive.
    ini.EraseSection(section);
    ini.WriteInteger(section, "Aantal", static_cast<int>(state.uitsluitingen.size()));
    for (std::size_t i = 0; i < state.uitsluitingen.size(); ++i) {
        // Keys are numbered from 0 in list order: Naam0, Partner0, Naam1, and so on.
        const std::string index = IntToStr(static_cast<long long>(i));
        ini.WriteString(section, "Naam" + index, state.uitsluitingen[i].naam);
        ini.WriteString(section, "Partner" + index, state.uitsluitingen[i].partner);
    }
    ini.UpdateFile();
}

} // namespace briefels
