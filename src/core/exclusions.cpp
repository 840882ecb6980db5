/*
 * Reads and writes the exclusion pairs as numbered keys of the Uitsluitingen section: a count
 * under Aantal, then NaamN and PartnerN for N from zero. storeExclusions erases the whole section
 * first, so pairs removed since the last store leave no keys behind.
 */
#include "exclusions.h"

#include "app_state.h"
#include "ini_file.h"
#include "text_helpers.h"

namespace briefels {

namespace {

const std::string section = "Uitsluitingen";

} // namespace

UitsluitingLijst readExclusions(const INIFILE& ini) {
    UitsluitingLijst lijst;
    // A missing count reads as zero, giving no pairs.
    const int aantal = ini.ReadInteger(section, "Aantal", 0);
    for (int i = 0; i < aantal; ++i) {
        const std::string index = IntToStr(i);
        std::string naam = ini.ReadString(section, "Naam" + index, "");
        std::string partner = ini.ReadString(section, "Partner" + index, "");
        // Only complete pairs are kept, so the list can be shorter than Aantal.
        if (!naam.empty() && !partner.empty()) {
            lijst.push_back({std::move(naam), std::move(partner)});
        }
    }
    return lijst;
}

void storeExclusions(const AppState& state) {
    INIFILE ini(state.files.settingsFile());
    ini.EraseSection(section);
    ini.WriteInteger(section, "Aantal", static_cast<int>(state.uitsluitingen.size()));
    for (std::size_t i = 0; i < state.uitsluitingen.size(); ++i) {
        const std::string index = IntToStr(static_cast<long long>(i));
        ini.WriteString(section, "Naam" + index, state.uitsluitingen[i].naam);
        ini.WriteString(section, "Partner" + index, state.uitsluitingen[i].partner);
    }
}

} // namespace briefels
